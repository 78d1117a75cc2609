/*
 * Chooses the proxy route for a download and turns it into the component's proxy settings.
 * ChooseProxy takes --proxy or --socks5, else the scheme's environment variable, and parses it
 * through ParseProxy and SplitHostPort. It then applies --proxy-user and lets --noproxy, no_proxy
 * or NO_PROXY send the host direct. A default-constructed route stands for going direct, and
 * ComponentProxy fills the HTTP or SOCKS fields by kind.
 */
#include "tools/ovfetch/ovfetch_proxy.h"

#include <cstdlib>

#include "net/codec.h"
#include "net/text_utils.h"

namespace ov::fetch {
namespace {

// Taken whenever a proxy string has no port, for HTTP and SOCKS5 alike.
constexpr const char* kDefaultProxyPort = "1080";  // curl's, for every kind of proxy

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// One to five digits with a value from 1 to 65535: "0", "65536" and "80a" are refused.
bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::atoi(text.c_str()) > 0 && std::atoi(text.c_str()) <= 65535;
}

// The variable's value when set and not empty (curl ignores an empty one).
std::optional<std::string> Variable(const Environment& environment, const char* name) {
  // An empty value counts as unset, so the next variable in line is tried.
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) value.reset();
  return value;
}

// Splits "host:port", "[v6]:port" or "host" into the route.
bool SplitHostPort(const std::string& text, ProxyRoute& route) {
  std::string port;
  // "[::1]:3128" gives host "::1" and port "3128"; "[::1]" alone takes the default port; anything
  // other than ':' after ']' fails.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return false;
    route.host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      port = text.substr(close + 2);
    }
  } else {
    // Unbracketed, the first colon ends the host, so an IPv6 address needs brackets; "host:" gets
    // the default port.
    const std::size_t colon = text.find(':');
    route.host = text.substr(0, colon);
    if (colon != std::string::npos) port = text.substr(colon + 1);
  }
  route.port = port.empty() ? kDefaultProxyPort : port;
  return !route.host.empty() && AllDigits(route.port);
}

// Reads "[scheme://][user[:password]@]host[:port][/]"; `kind` is the kind without a scheme.
std::optional<ProxyRoute> ParseProxy(const std::string& text, ProxyKind kind,
                                     const std::string& source, std::string& error) {
  ProxyRoute route;
  route.kind = kind;
  std::string rest = text;
  const std::size_t scheme_end = rest.find("://");
  if (scheme_end != std::string::npos) {
    // Matched case-insensitively, with socks5h taken as socks5; any other scheme is an error
    // naming `source`.
    const std::string scheme = Lower(rest.substr(0, scheme_end));
    if (scheme == "http") {
      route.kind = ProxyKind::Http;
    } else if (scheme == "socks5" || scheme == "socks5h") {
      route.kind = ProxyKind::Socks5;
    } else {
      error = source + ": unsupported proxy scheme " + scheme +
              ":// (use http://HOST:PORT or socks5://HOST:PORT)";
      return std::nullopt;
    }
    rest = rest.substr(scheme_end + 3);
  }
  rest = rest.substr(0, rest.find('/'));
  // The last '@' ends the user info and its first ':' ends the user name, so a password may hold
  // ':' or '@'.
  const std::size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    const std::string userinfo = rest.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    route.user = DecodePercentEscapes(userinfo.substr(0, colon));
    if (colon != std::string::npos) route.pass = DecodePercentEscapes(userinfo.substr(colon + 1));
    rest = rest.substr(at + 1);
  }
  if (!SplitHostPort(rest, route)) {
    error = source + ": expected a proxy as HOST:PORT (a port from 1 to 65535)";
    return std::nullopt;
  }
  return route;
}

// The proxy the command line or the environment names for this URL, before no_proxy.
std::optional<ProxyRoute> NamedProxy(const Options& options, const Environment& environment,
                                     const std::string& scheme, std::string& error) {
  if (options.proxy) return ParseProxy(*options.proxy, ProxyKind::Http, "--proxy", error);
  if (options.socks5) return ParseProxy(*options.socks5, ProxyKind::Socks5, "--socks5", error);
  // curl reads only the lower-case http_proxy: a CGI program's HTTP_PROXY comes from a
  // request header.
  const std::string name = scheme == "http" ? "http_proxy" : "https_proxy";
  std::optional<std::string> value = Variable(environment, name.c_str());
  std::string source = name;
  // For https, lower-case https_proxy wins over HTTPS_PROXY; for http only http_proxy is read.
  if (!value && scheme == "https") {
    value = Variable(environment, "HTTPS_PROXY");
    source = "HTTPS_PROXY";
  }
  // With no proxy named anywhere, a default route is returned, meaning direct.
  if (!value) return ProxyRoute{};
  return ParseProxy(*value, ProxyKind::Http, source, error);
}

}  // namespace

std::string ProxyRoute::Name() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(kind == ProxyKind::Socks5 ? "socks5://" : "http://") +
         (v6 ? "[" + host + "]" : host) + ":" + port;
}

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool NoProxyMatches(const std::string& list, const std::string& host) {
  std::string name = Lower(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  std::size_t start = 0;
  // `<=` lets the entry after the last separator be read; commas, spaces and tabs all separate,
  // and empty entries are skipped.
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(", \t", start);
    if (end == std::string::npos) end = list.size();
    std::string entry = Lower(list.substr(start, end - start));
    start = end + 1;
    if (entry == "*") return true;
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    // After leading dots are stripped, so ".example.com" acts as "example.com", brackets around an
    // IPv6 entry come off too.
    if (!entry.empty() && entry.front() == '[' && entry.back() == ']') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.empty()) continue;
    if (name == entry) return true;
    if (name.size() > entry.size() && name.ends_with(entry) &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::optional<ProxyRoute> ChooseProxy(const Options& options, const Environment& environment,
                                      std::string& error) {
  const UrlParts url = SplitUrl(options.url);
  const std::string scheme = Lower(url.Prot);
  if (scheme != "http" && scheme != "https") return ProxyRoute{};  // FTP goes direct
  std::optional<ProxyRoute> route = NamedProxy(options, environment, scheme, error);
  // A parse error or a direct route is returned as is, so --proxy-user and the bypass list only
  // touch a real proxy.
  if (!route || route->kind == ProxyKind::None) return route;
  if (options.proxy_user) {
    // Split at the first colon, with an empty password when there is none; these replace any
    // credentials from the proxy string.
    const std::size_t colon = options.proxy_user->find(':');
    route->user = options.proxy_user->substr(0, colon);
    route->pass = colon == std::string::npos ? "" : options.proxy_user->substr(colon + 1);
  }
  // --noproxy wins over no_proxy, which wins over NO_PROXY; only the first one set is matched.
  std::optional<std::string> bypass = options.noproxy;
  if (!bypass) bypass = Variable(environment, "no_proxy");
  if (!bypass) bypass = Variable(environment, "NO_PROXY");
  if (bypass && NoProxyMatches(*bypass, url.Host)) return ProxyRoute{};
  return route;
}

TDownloaderProxy ComponentProxy(const ProxyRoute& route) {
  TDownloaderProxy proxy;
  // The route's kind picks which field set is filled; a direct route leaves every field at its
  // default.
  if (route.kind == ProxyKind::Http) {
    proxy.ProxyHost = route.host;
    proxy.ProxyPort = route.port;
    proxy.ProxyUser = route.user;
    proxy.ProxyPass = route.pass;
  } else if (route.kind == ProxyKind::Socks5) {
    proxy.SocksHost = route.host;
    proxy.SocksPort = route.port;
    proxy.SocksUser = route.user;
    proxy.SocksPass = route.pass;
  }
  return proxy;
}

}  // namespace ov::fetch
