/*
 * Picks the proxy for one download URL and writes the log line that says why. /NOPROXY is checked
 * first, then /PROXY=, then ChooseProxy over the current user's Windows settings. Only a Windows
 * choice of Proxy yields an address; every other outcome goes direct and names the reason.
 * ProxyAddressText formats addresses for these lines and for the 407 and unreachable-proxy
 * messages.
 */
#include "installer/download_proxy.h"

#include "net/text_utils.h"

namespace ov {
namespace {

std::string FromWindows(const ProxyChoice& choice, const SystemProxySettings& system,
                        const std::string& scheme, const std::string& host) {
  // Shared ending for every Windows outcome that connects directly to the host.
  const std::string direct = "; conexão direta com " + host + ".";
  switch (choice.Type) {
    case ProxyChoice::Kind::Proxy:
      return "Proxy: " + ProxyAddressText(choice.Address) + " (configurado no Windows).";
    case ProxyChoice::Kind::Bypassed:
      return "Proxy: " + host + " está nas exceções do proxy do Windows; conexão direta.";
    case ProxyChoice::Kind::AutoConfigIgnored:
      return "Proxy: o Windows usa configuração automática (" +
             (system.AutoConfigUrl.empty() ? std::string("detecção automática")
                                           : "script " + system.AutoConfigUrl) +
             "), que este instalador não usa" + direct;
    case ProxyChoice::Kind::NoEntryForScheme:
      return "Proxy: o Windows não tem proxy para " + scheme + direct;
    case ProxyChoice::Kind::Unreadable:
      return "Proxy: configuração do Windows não reconhecida (\"" + system.ProxyServer + "\")" +
             direct;
    case ProxyChoice::Kind::Direct:
      break;
  }
  return "Proxy: nenhum configurado no Windows" + direct;
}

}  // namespace

std::string ProxyAddressText(const ProxyAddress& proxy) {
  // A colon in Host marks IPv6: host "::1" with port 8080 gives "[::1]:8080", and "proxy.local"
  // gives "proxy.local:8080".
  const bool v6 = proxy.Host.find(':') != std::string::npos;
  return (v6 ? "[" + proxy.Host + "]" : proxy.Host) + ":" + std::to_string(proxy.Port);
}

DownloadProxyPlan PlanDownloadProxy(const CommandLineOptions& options,
                                    const SystemProxySettings& system, std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  const std::string& scheme = parts.Prot;  // compared ignoring case
  // ParseArguments rejects /PROXY with /NOPROXY, but if both are set here, /NOPROXY wins.
  if (options.NoProxy)
    return {std::nullopt,
            "Proxy: não usado (parâmetro /NOPROXY); conexão direta com " + parts.Host + "."};
  if (options.Proxy)
    return {options.Proxy, "Proxy: " + ProxyAddressText(*options.Proxy) + " (parâmetro /PROXY)."};
  // The scheme and host let ChooseProxy apply per-scheme entries and the bypass list.
  const ProxyChoice choice = ChooseProxy(system, scheme, parts.Host);
  std::optional<ProxyAddress> proxy;
  if (choice.Type == ProxyChoice::Kind::Proxy) proxy = choice.Address;
  return {proxy, FromWindows(choice, system, scheme, parts.Host)};
}

std::string ProxyAuthenticationText(const ProxyAddress& proxy) {
  return "O proxy " + ProxyAddressText(proxy) +
         " pediu usuário e senha (HTTP 407), e este instalador não envia senha ao proxy. "
         "Peça ao responsável pela rede para liberar o acesso ao servidor de downloads, ou "
         "execute o instalador com /PROXY=servidor:porta (outro proxy) ou /NOPROXY.";
}

std::string ProxyUnreachableText(const ProxyAddress& proxy) {
  return "Não foi possível conectar ao proxy " + ProxyAddressText(proxy) +
         ". Confira o endereço do proxy nas configurações do Windows ou no parâmetro /PROXY, ou "
         "execute o instalador com /NOPROXY.";
}

}  // namespace ov
