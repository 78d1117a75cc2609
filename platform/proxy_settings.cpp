/*
 * Parses the Windows proxy settings of the current user and decides the proxy for one download.
 * ChooseProxy first checks whether a proxy is switched on and set. It then asks ProxyForScheme for
 * the server named for the scheme, which splits the list with ListEntries and reads each address
 * with ParseProxyAddress. Last, BypassesProxy checks the host against the bypass list, using
 * IsLoopback and WildcardMatch. The helpers above are pure text functions and share no state.
 */
#include "platform/proxy_settings.h"

#include <cctype>
#include <vector>

#include "net/text_utils.h"

namespace ov {
namespace {

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values. Only
// ASCII letters change case.
char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Entries of a Windows list: separated by ";" (blanks and tabs around them ignored), empty
// entries dropped.
std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(start, end - start);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
      entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (!entry.empty()) entries.emplace_back(entry);
    start = end + 1;
  }
  return entries;
}

std::optional<int> PortNumber(std::string_view digits) {
  // At most five digits keeps the running value at 99999 or below, so it cannot overflow an int
  // before the range check.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// "*" matches any run of characters (none included); everything else one character, ignoring
// case. Iterative with one back-track point, so a hostile pattern costs at most |p| * |t|.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // `star` is the last "*" seen and `resume` is the text position it currently swallows up to.
  // Example: "a*c" against "abc": "a" matches, "*" is recorded, "b" fails against "c", the star
  // then swallows "b", and "c" matches.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsLoopback(std::string_view host) {
  // "[::1]" is compared as "::1". A name such as "127.example" fails the digits-and-dots test and
  // is not loopback.
  if (!host.empty() && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const bool ipv4_loopback =
      host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string_view::npos;
  return EqualsIgnoringCase(host, "localhost") || host == "::1" || ipv4_loopback;
}

}  // namespace

bool AutoDetectFromConnectionSettings(std::string_view record) {
  constexpr std::size_t kFlagsOffset = 8;
  // Only the low byte of the flags word is read, which holds the 0x08 bit in little-endian order.
  // The record must still be 12 bytes long to hold the whole word.
  constexpr unsigned char kAutoDetect = 0x08;
  return record.size() >= kFlagsOffset + 4 &&
         (static_cast<unsigned char>(record[kFlagsOffset]) & kAutoDetect) != 0;
}

bool operator==(const ProxyAddress& a, const ProxyAddress& b) {
  return a.Host == b.Host && a.Port == b.Port;
}

std::optional<ProxyAddress> ParseProxyAddress(std::string_view text, int default_port) {
  const std::string trimmed = TrimSpaces(text);
  std::string_view rest = trimmed;
  if (StartsIgnoringCase(rest, "http://"))
    rest.remove_prefix(7);
  else if (rest.find("://") != std::string_view::npos)
    return std::nullopt;
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  ProxyAddress address;
  std::string_view port_text;
  bool has_port = false;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.Host = std::string(rest.substr(1, close - 1));
    const std::string_view after = rest.substr(close + 1);
    // After "]" only nothing or ":port" may follow. "[::1]:3128" gives Host "::1" and Port 3128,
    // and "[::1]x" is refused.
    if (!after.empty() && after.front() != ':') return std::nullopt;
    has_port = !after.empty();
    if (has_port) port_text = after.substr(1);
  } else {
    const std::size_t colon = rest.find(':');
    if (colon != rest.rfind(':')) return std::nullopt;  // a bare IPv6 address needs brackets
    address.Host = std::string(rest.substr(0, colon));
    has_port = colon != std::string_view::npos;
    // "host:" leaves an empty port text, which PortNumber refuses rather than falling back to the
    // default.
    if (has_port) port_text = rest.substr(colon + 1);
  }
  // A host with blanks, "/" or "@" is refused, so text carrying a path or user part does not parse
  // as an address.
  if (address.Host.empty() || address.Host.find_first_of(" \t/@") != std::string::npos)
    return std::nullopt;
  if (has_port) {
    const std::optional<int> port = PortNumber(port_text);
    if (!port) return std::nullopt;
    address.Port = *port;
  } else {
    // A non-positive default means a port must be given explicitly.
    if (default_port <= 0) return std::nullopt;
    address.Port = default_port;
  }
  return address;
}

std::optional<ProxyAddress> ProxyForScheme(std::string_view proxy_server, std::string_view scheme) {
  // The form is chosen by whether "=" appears anywhere. The plain form must hold exactly one
  // entry, so "a:1;b:2" yields nullopt.
  if (proxy_server.find('=') == std::string_view::npos) {
    const std::vector<std::string> entries = ListEntries(proxy_server);
    if (entries.size() != 1) return std::nullopt;
    return ParseProxyAddress(entries.front(), 80);
  }
  // Entries without "=" are skipped, and the first entry whose name matches the scheme decides,
  // even if it fails to parse.
  for (const std::string& entry : ListEntries(proxy_server)) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    if (EqualsIgnoringCase(TrimSpaces(std::string_view(entry).substr(0, equals)), scheme))
      return ParseProxyAddress(std::string_view(entry).substr(equals + 1), 80);
  }
  return std::nullopt;
}

bool BypassesProxy(std::string_view host, std::string_view proxy_override) {
  const std::vector<std::string> entries = ListEntries(proxy_override);
  bool loopback_through_proxy = false;
  // "<-loopback>" is searched for first, so its place in the list does not matter.
  for (const std::string& entry : entries)
    if (EqualsIgnoringCase(entry, "<-loopback>")) loopback_through_proxy = true;
  if (!loopback_through_proxy && IsLoopback(host)) return true;
  for (const std::string& entry : entries) {
    if (EqualsIgnoringCase(entry, "<local>")) {
      // Hosts with ":" are excluded as well, so IPv6 literals never count as local names.
      if (host.find('.') == std::string_view::npos && host.find(':') == std::string_view::npos)
        return true;
    } else if (WildcardMatch(entry, host)) {
      return true;
    }
  }
  return false;
}

ProxyChoice ChooseProxy(const SystemProxySettings& settings, std::string_view scheme,
                        std::string_view host) {
  using Kind = ProxyChoice::Kind;
  // A proxy that is ticked but has a blank server counts as not set up.
  if (!settings.ProxyEnable || TrimSpaces(settings.ProxyServer).empty()) {
    const bool automatic = settings.AutoDetect || !TrimSpaces(settings.AutoConfigUrl).empty();
    return {automatic ? Kind::AutoConfigIgnored : Kind::Direct, {}};
  }
  const bool per_protocol = settings.ProxyServer.find('=') != std::string::npos;
  const std::optional<ProxyAddress> proxy = ProxyForScheme(settings.ProxyServer, scheme);
  // Example: ProxyServer "http=p:80" with scheme "https" gives NoEntryForScheme. The bypass list
  // is consulted only once a proxy has been found.
  if (!proxy) return {per_protocol ? Kind::NoEntryForScheme : Kind::Unreadable, {}};
  if (BypassesProxy(host, settings.ProxyOverride)) return {Kind::Bypassed, {}};
  return {Kind::Proxy, *proxy};
}

}  // namespace ov
