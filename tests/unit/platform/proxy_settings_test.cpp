/*
 * Table-driven checks of the pure proxy-setting functions, with no system access. ProxyForScheme
 * picks the proxy address for a scheme from a ProxyServer string. BypassesProxy matches a host
 * against a bypass list. ChooseProxy combines a SystemProxySettings value into a ProxyChoice kind.
 * AutoDetectFromConnectionSettings reads a flag from a binary connection record.
 */
#include <gtest/gtest.h>

#include "platform/proxy_settings.h"

namespace ov {
namespace {

// Prints "none" when there is no proxy; an IPv6 host prints without brackets, so "[fd00::5]:3128"
// shows as "fd00::5:3128".
std::string Text(const std::optional<ProxyAddress>& proxy) {
  return proxy ? proxy->Host + ":" + std::to_string(proxy->Port) : "none";
}

TEST(ProxySettings, ServerListGivesTheProxyOfEachScheme) {
  struct ServerCase {
    const char* proxy_server;
    const char* http;
    const char* https;
  };
  // A bare address serves both schemes, and a missing port becomes 80. Named entries are per
  // scheme, and the names ignore case and spaces. Port 0, port 65536, a non-digit port,
  // unbracketed IPv6, a socks URL, unnamed multiple entries and an empty host all give none.
  const ServerCase cases[] = {
      {"proxy.loja.local:3128", "proxy.loja.local:3128", "proxy.loja.local:3128"},
      {" 10.1.1.1:8080 ", "10.1.1.1:8080", "10.1.1.1:8080"},
      {"proxy.loja.local", "proxy.loja.local:80", "proxy.loja.local:80"},
      {"http://proxy:8080/", "proxy:8080", "proxy:8080"},
      {"[fd00::5]:3128", "fd00::5:3128", "fd00::5:3128"},
      {"http=web:3128;https=seguro:3129;ftp=arq:21;socks=meia:1080", "web:3128", "seguro:3129"},
      {"HTTPS=seguro:443; HTTP = web:8000 ;", "web:8000", "seguro:443"},
      {"https=seguro:443;socks=meia:1080", "none", "seguro:443"},
      {"http=http://web:3128", "web:3128", "none"},
      {"", "none", "none"},
      {"proxy:0", "none", "none"},
      {"proxy:65536", "none", "none"},
      {"proxy:80a", "none", "none"},
      {"fd00::5:3128", "none", "none"},
      {"socks5://meia:1080", "none", "none"},
      {"um:1;dois:2", "none", "none"},
      {":3128", "none", "none"},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.proxy_server);
    EXPECT_EQ(Text(ProxyForScheme(c.proxy_server, "http")), c.http);
    EXPECT_EQ(Text(ProxyForScheme(c.proxy_server, "https")), c.https);
  }
}

TEST(ProxySettings, BypassListSendsMatchingHostsDirect) {
  struct BypassCase {
    const char* host;
    const char* list;
    bool direct;
  };
  // <local> matches names without a dot, "*" spans any run including dots, and matching ignores
  // case. "*.x" style patterns need the dot, so the bare domain does not match. The many-star
  // pattern against a near match must still come back false.
  const BypassCase cases[] = {
      {"servidor", "<local>", true},
      {"SERVIDOR", "*.loja.local;<local>", true},
      {"downloads.ovilar.com.br", "<local>", false},
      {"10.0.0.7", "<local>", false},
      {"downloads.ovilar.com.br", "*.ovilar.com.br", true},
      {"Downloads.OVILAR.com.br", "*.ovilar.COM.br", true},
      {"ovilar.com.br", "*.ovilar.com.br", false},
      {"xovilar.com.br", "ovilar.com.br", false},
      {"10.0.0.7", "10.*", true},
      {"110.0.0.7", "10.*", false},
      {"a.b.c", "a*c", true},
      {"a.b.d", "a*c", false},
      {"intranet", " intranet ; outro", true},
      {"host", "", false},
      {"host", ";;", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*a*ac", false},
      // Loopback goes direct unless the list takes it back.
      {"127.0.0.1", "", true},
      {"localhost", "*.x", true},
      {"::1", "", true},
      {"127.0.0.1", "<-loopback>", false},
      {"127.loja.com.br", "", false},              // a name, not an address
      {"localhost", "<-loopback>;<local>", true},  // still a name without a dot
  };
  for (const BypassCase& c : cases)
    EXPECT_EQ(BypassesProxy(c.host, c.list), c.direct) << c.host << " / " << c.list;
}

TEST(ProxySettings, ChoiceForOneDownload) {
  using Kind = ProxyChoice::Kind;
  struct ChoiceCase {
    SystemProxySettings settings;
    const char* host;
    Kind kind;
    const char* proxy;
  };
  // Fields in order: a first flag, ProxyServer, the bypass list, AutoConfigUrl and a fifth flag.
  // An enabled proxy wins over an auto-config URL or the fifth flag; either of those alone gives
  // AutoConfigIgnored. An empty enabled server goes direct, and a non-numeric port is Unreadable
  // rather than NoEntryForScheme.
  const ChoiceCase cases[] = {
      {{}, "downloads.ovilar.com.br", Kind::Direct, ""},
      {{false, "proxy:3128", "", ""}, "downloads.ovilar.com.br", Kind::Direct, ""},
      {{false, "", "", "http://wpad/proxy.pac"},
       "downloads.ovilar.com.br",
       Kind::AutoConfigIgnored,
       ""},
      {{true, "proxy:3128", "<local>", "http://wpad/proxy.pac"},
       "downloads.ovilar.com.br",
       Kind::Proxy,
       "proxy:3128"},
      {{true, "proxy:3128", "<local>", ""}, "servidor", Kind::Bypassed, ""},
      {{true, "https=seguro:3129", "", ""}, "downloads.ovilar.com.br", Kind::NoEntryForScheme, ""},
      {{true, "proxy:porta", "", ""}, "downloads.ovilar.com.br", Kind::Unreadable, ""},
      {{true, "", "", ""}, "downloads.ovilar.com.br", Kind::Direct, ""},
      {{false, "", "", "", true}, "downloads.ovilar.com.br", Kind::AutoConfigIgnored, ""},
      {{true, "proxy:3128", "", "", true}, "downloads.ovilar.com.br", Kind::Proxy, "proxy:3128"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.settings.ProxyServer + " " + c.settings.AutoConfigUrl + " " + c.host);
    const ProxyChoice choice = ChooseProxy(c.settings, "http", c.host);
    EXPECT_EQ(choice.Type, c.kind);
    // The address is compared only when the kind is Proxy; other kinds must carry no expectation.
    EXPECT_EQ(choice.Type == Kind::Proxy ? Text(choice.Address) : "", c.proxy);
  }
}

TEST(ProxySettings, AutoDetectFlagOfTheConnectionRecord) {
  using namespace std::string_literals;
  // The std::string literals keep the embedded zero bytes in the record's length; the record that
  // is cut short and the empty record both give false.
  EXPECT_TRUE(AutoDetectFromConnectionSettings("\x46\0\0\0\x05\0\0\0\x09\0\0\0"s));
  EXPECT_TRUE(AutoDetectFromConnectionSettings("\x46\0\0\0\x05\0\0\0\x0B\0\0\0\0\0\0\0"s));
  EXPECT_FALSE(AutoDetectFromConnectionSettings("\x46\0\0\0\x05\0\0\0\x07\0\0\0"s));
  EXPECT_FALSE(AutoDetectFromConnectionSettings("\x46\0\0\0\x08\0\0\0\x09\0\0"s));  // cut short
  EXPECT_FALSE(AutoDetectFromConnectionSettings(""));
}

}  // namespace
}  // namespace ov
