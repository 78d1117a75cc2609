// Which proxy one ovfetch download goes through, chosen as curl chooses: --proxy or --socks5
// (credentials from --proxy-user or the proxy URL) before the environment's http_proxy (http
// URLs; lower case only) and https_proxy / HTTPS_PROXY (https URLs); a host named by --noproxy,
// else by no_proxy / NO_PROXY, goes direct whatever the proxy's source.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "download/downloader_types.h"
#include "tools/ovfetch/ovfetch_options.h"

namespace ov::fetch {

enum class ProxyKind { None, Http, Socks5 };

struct ProxyRoute {
  ProxyKind kind = ProxyKind::None;
  std::string host;  // without brackets for an IPv6 address
  std::string port;
  std::string user;  // empty: no credentials
  std::string pass;
  // How messages name the proxy: "http://host:port" or "socks5://host:port", never with the
  // user name or password.
  std::string Name() const;
};

// The value of an environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// The route for `options.url`; nullopt with the reason in `error` when a proxy text cannot be
// read (the reason names where the text came from and never repeats a password).
std::optional<ProxyRoute> ChooseProxy(const Options& options, const Environment& environment,
                                      std::string& error);

// Whether `host` is named by a no_proxy list: comma- (or space-) separated host names or
// domain suffixes, a leading dot ignored, case-insensitive; "*" names every host.
bool NoProxyMatches(const std::string& list, const std::string& host);

// The component's settings for the route.
TDownloaderProxy ComponentProxy(const ProxyRoute& route);

}  // namespace ov::fetch
