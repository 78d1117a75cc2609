#pragma once
// The current user's proxy settings as Windows keeps them, and the rules that turn them into the
// proxy (or none) for one download: the server-list syntax, the bypass list and its wildcards.

#include <optional>
#include <string>
#include <string_view>

namespace ov {

// The Internet Settings of the current user, as stored (nothing interpreted yet).
struct SystemProxySettings {
  bool ProxyEnable = false;   // "Use a proxy server" is ticked
  std::string ProxyServer;    // "host:port" or "http=host:port;https=host:port;..."
  std::string ProxyOverride;  // bypass list: ";"-separated, "*" wildcards, "<local>"
  std::string AutoConfigUrl;  // address of an automatic configuration script (PAC), if any
  bool AutoDetect = false;    // "Automatically detect settings" (WPAD) is ticked
};

// The "Automatically detect settings" flag of a DefaultConnectionSettings value (the binary
// record under Internet Settings\Connections where Windows keeps it): the third little-endian
// 32-bit word holds the flags, 8 meaning auto-detect. False for a record too short to hold it.
bool AutoDetectFromConnectionSettings(std::string_view record);

struct ProxyAddress {
  std::string Host;  // a name or an address; IPv6 without brackets
  int Port = 0;
};

bool operator==(const ProxyAddress& a, const ProxyAddress& b);

// Reads "host:port", "[v6]:port", or "host" alone (then `default_port`); a leading "http://" and
// a trailing "/" are tolerated. nullopt for an empty host, a port that is not 1..65535, or any
// other scheme.
std::optional<ProxyAddress> ParseProxyAddress(std::string_view text, int default_port);

// The proxy that a ProxyServer value names for `scheme` ("http", "https"): the one server of the
// plain form, or the "<scheme>=" entry of the per-protocol form (names compared ignoring case).
// nullopt when the value names none for that scheme or the entry does not parse. A port that is
// left out is 80, as Windows reads it.
std::optional<ProxyAddress> ProxyForScheme(std::string_view proxy_server, std::string_view scheme);

// True when `host` must be reached directly according to a ProxyOverride list: an entry equal to
// the host ignoring case, "*" standing for any run of characters, "<local>" for every name
// without a dot. Loopback names and addresses ("localhost", 127.x.x.x, ::1) always go direct,
// as on Windows, unless the list holds "<-loopback>".
bool BypassesProxy(std::string_view host, std::string_view proxy_override);

// What the settings decide for one download.
struct ProxyChoice {
  enum class Kind {
    Direct,             // no proxy is set up
    AutoConfigIgnored,  // only automatic configuration (script or detection): direct
    Bypassed,           // a proxy is set, but the bypass list sends this host direct
    NoEntryForScheme,   // a per-protocol list without an entry for this scheme
    Unreadable,         // ProxyServer does not parse: we go direct
    Proxy,              // go through `Address`
  };
  Kind Type = Kind::Direct;
  ProxyAddress Address;  // set only for Proxy
};

ProxyChoice ChooseProxy(const SystemProxySettings& settings, std::string_view scheme,
                        std::string_view host);

// Reads the settings that apply to the current user: the user's own, or the machine's when a
// policy makes them machine-wide.
class SystemProxyReader {
 public:
  virtual ~SystemProxyReader() = default;
  virtual SystemProxySettings CurrentUserSettings() const = 0;
};

}  // namespace ov
