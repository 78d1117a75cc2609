#include <gtest/gtest.h>

#include "installer/download_proxy.h"

namespace ov {
namespace {

TEST(DownloadProxy, CommandLineThenWindowsDecideAndTheLogSaysWhy) {
  const SystemProxySettings none;
  const SystemProxySettings manual{true, "proxy.loja.local:3128", "*.ovilar.local;<local>", ""};
  const SystemProxySettings per_protocol{true, "https=seguro:3129", "", ""};
  const SystemProxySettings script{false, "", "", "http://wpad/proxy.pac"};
  const SystemProxySettings detect{false, "", "", "", true};
  const SystemProxySettings broken{true, "proxy:porta", "", ""};
  const std::string url = "http://downloads.ovilar.com.br/instalador/RAR.exe";
  CommandLineOptions plain, no_proxy, explicit_proxy, v6_proxy;
  no_proxy.NoProxy = true;
  explicit_proxy.Proxy = ProxyAddress{"10.0.0.1", 8080};
  v6_proxy.Proxy = ProxyAddress{"fd00::1", 3128};
  struct PlanCase {
    const CommandLineOptions& options;
    const SystemProxySettings& system;
    std::string url;
    const char* proxy;  // "" for direct
    const char* log_line;
  };
  const PlanCase cases[] = {
      {plain, none, url, "",
       "Proxy: nenhum configurado no Windows; conexão direta com downloads.ovilar.com.br."},
      {plain, manual, url, "proxy.loja.local:3128",
       "Proxy: proxy.loja.local:3128 (configurado no Windows)."},
      {plain, manual, "HTTP://arquivos.ovilar.local/x.rar", "",
       "Proxy: arquivos.ovilar.local está nas exceções do proxy do Windows; conexão direta."},
      {plain, manual, "http://servidor/x.rar", "",
       "Proxy: servidor está nas exceções do proxy do Windows; conexão direta."},
      {plain, per_protocol, url, "",
       "Proxy: o Windows não tem proxy para http; conexão direta com downloads.ovilar.com.br."},
      {plain, script, url, "",
       "Proxy: o Windows usa configuração automática (script http://wpad/proxy.pac), que este "
       "instalador não usa; conexão direta com downloads.ovilar.com.br."},
      {plain, detect, url, "",
       "Proxy: o Windows usa configuração automática (detecção automática), que este instalador "
       "não usa; conexão direta com downloads.ovilar.com.br."},
      {plain, broken, url, "",
       "Proxy: configuração do Windows não reconhecida (\"proxy:porta\"); conexão direta com "
       "downloads.ovilar.com.br."},
      // The command line wins over Windows, the bypass list included.
      {no_proxy, manual, url, "",
       "Proxy: não usado (parâmetro /NOPROXY); conexão direta com downloads.ovilar.com.br."},
      {explicit_proxy, manual, "http://servidor/x.rar", "10.0.0.1:8080",
       "Proxy: 10.0.0.1:8080 (parâmetro /PROXY)."},
      {v6_proxy, none, url, "[fd00::1]:3128", "Proxy: [fd00::1]:3128 (parâmetro /PROXY)."},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.log_line);
    const DownloadProxyPlan plan = PlanDownloadProxy(c.options, c.system, c.url);
    EXPECT_EQ(plan.Proxy ? ProxyAddressText(*plan.Proxy) : "", c.proxy);
    EXPECT_EQ(plan.LogLine, c.log_line);
  }
}

TEST(DownloadProxy, FailureMessagesNameTheProxy) {
  const ProxyAddress proxy{"proxy.loja.local", 3128};
  for (const std::string& text : {ProxyAuthenticationText(proxy), ProxyUnreachableText(proxy)}) {
    EXPECT_NE(text.find("proxy proxy.loja.local:3128"), std::string::npos) << text;
    EXPECT_NE(text.find("/NOPROXY"), std::string::npos) << text;
  }
  EXPECT_NE(ProxyAuthenticationText(proxy).find("407"), std::string::npos);
}

}  // namespace
}  // namespace ov
