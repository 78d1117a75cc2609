#pragma once
// Which proxy the installer's downloads go through, and the Portuguese texts about it: the log
// line that says why, and the messages for a proxy that asks for credentials or cannot be
// reached. /NOPROXY wins, then /PROXY=, then the current user's Windows settings.

#include <optional>
#include <string>
#include <string_view>

#include "installer/command_line.h"
#include "platform/proxy_settings.h"

namespace ov {

struct DownloadProxyPlan {
  std::optional<ProxyAddress> Proxy;  // nullopt: straight to the server
  std::string LogLine;                // why, for the installation log
};

DownloadProxyPlan PlanDownloadProxy(const CommandLineOptions& options,
                                    const SystemProxySettings& system, std::string_view url);

// "host:port", with brackets around an IPv6 address.
std::string ProxyAddressText(const ProxyAddress& proxy);

// The proxy answered 407: it wants a user name and password, which the installer does not send.
std::string ProxyAuthenticationText(const ProxyAddress& proxy);

// No connection to the proxy itself (refused, not found, no answer).
std::string ProxyUnreachableText(const ProxyAddress& proxy);

}  // namespace ov
