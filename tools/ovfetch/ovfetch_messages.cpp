/*
 * Turns a download's result into the single English line ovfetch prints when a start did not
 * complete. Cause maps the outcome and failure kind to a phrase, adding the result's Detail in
 * parentheses. The proxy form of FailureMessage first asks ProxyCause whether the proxy itself is
 * to blame, using facts read from the last socket. Otherwise it falls back to the plain wording,
 * followed by the caller's detail and the proxy's name.
 */
#include "tools/ovfetch/ovfetch_messages.h"

namespace ov::fetch {
namespace {

// Leaves the text as is when there is no detail; ("access denied", "x") gives "access denied (x)".
std::string WithDetail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + " (" + detail + ")";
}

// A stopped or paused outcome wins over any failure kind; only otherwise is Failure looked at.
std::string Cause(const TDownloadResult& r, bool ftp) {
  switch (r.Outcome) {
    case TDownloadOutcome::Stopped:
      return "stopped";
    case TDownloadOutcome::Paused:
      return "paused";
    default:
      break;
  }
  switch (r.Failure) {
    case TDownloadFailure::NameNotFound:
      return "cannot resolve the host name";
    case TDownloadFailure::ConnectionRefused:
      return "connection refused";
    case TDownloadFailure::TimedOut:
      return "timed out";
    case TDownloadFailure::ConnectionCut:
      return "the connection ended before the whole file arrived";
    case TDownloadFailure::ServerReply:
      // Code, then reply text when present, then detail: 404 with "Not Found" and no detail gives
      // "the server answered 404 Not Found".
      return WithDetail((ftp ? "the FTP server replied " : "the server answered ") +
                            std::to_string(r.ReplyCode) +
                            (r.ReplyText.empty() ? "" : " " + r.ReplyText),
                        r.Detail);
    case TDownloadFailure::RedirectFailed:
      return WithDetail("redirect failed", r.Detail);
    case TDownloadFailure::DiskFull:
      return "the disk is full";
    case TDownloadFailure::AccessDenied:
      return WithDetail("access denied", r.Detail);
    case TDownloadFailure::FileInUse:
      return WithDetail("the file is in use by another program", r.Detail);
    case TDownloadFailure::Protocol:
      return WithDetail("the server broke the protocol", r.Detail);
    case TDownloadFailure::Rejected:
      return WithDetail("the file's SHA-256 is not the one given with --sha256", r.Detail);
    default:
      // A failure kind without a phrase of its own shows the engine's detail, or "unknown error"
      // when that is empty.
      return r.Detail.empty() ? "unknown error" : r.Detail;
  }
}

std::string SocksReplyText(std::int32_t code) {
  static const char* const kTexts[] = {"succeeded",
                                       "general SOCKS server failure",
                                       "connection not allowed by ruleset",
                                       "network unreachable",
                                       "host unreachable",
                                       "connection refused",
                                       "TTL expired",
                                       "command not supported",
                                       "address type not supported"};
  // Codes 0 to 8 index the table and anything else, negative included, reads "unknown reply"; 5
  // gives "SOCKS reply 5: connection refused".
  const std::string text = code >= 0 && code <= 8 ? kTexts[code] : "unknown reply";
  return "SOCKS reply " + std::to_string(code) + ": " + text;
}

// With a user name sent, the proxy refused it; without one, it asked for credentials, and a hint
// to --proxy-user follows `detail`.
std::string CredentialsRefused(const ProxyFacts& proxy, const std::string& detail) {
  const std::string what = (proxy.socks ? "the SOCKS5 proxy " : "the proxy ") + proxy.name;
  if (proxy.credentials) return what + " refused the user name and password" + detail;
  return what + " wants a user name and password" + detail + "; give them with --proxy-user U:P";
}

// The cause when the proxy itself is to blame; empty otherwise.
std::string ProxyCause(const TDownloadResult& r, const ProxyFacts& proxy) {
  // An unresolved name, or a refused connection before any CONNECT answer was read (tunnel_status
  // 0), means the proxy was never reached.
  const bool unreachable =
      r.Failure == TDownloadFailure::NameNotFound ||
      (r.Failure == TDownloadFailure::ConnectionRefused && proxy.tunnel_status == 0);
  if (unreachable) {
    return "cannot reach the " + std::string(proxy.socks ? "SOCKS5 " : "") + "proxy " + proxy.name +
           " (" + Cause(r, false) + ")";
  }
  if (proxy.socks) {
    // Through SOCKS5, only a TlsFailed failure is examined further; every other failure keeps the
    // plain wording.
    if (r.Failure != TDownloadFailure::TlsFailed) return {};
    if (!proxy.socks_greeted) {
      return proxy.credentials ? CredentialsRefused(proxy, "")
                               : "the SOCKS5 proxy " + proxy.name +
                                     " refused the greeting (it may want a user name and "
                                     "password: --proxy-user U:P)";
    }
    if (proxy.socks_reply == 0) return {};  // the proxy did its part; TLS failed afterwards
    // A negative code means no valid reply arrived; a positive one is spelled out by
    // SocksReplyText.
    return "the SOCKS5 proxy " + proxy.name + " could not open the connection to the server (" +
           (proxy.socks_reply < 0 ? std::string("no valid reply")
                                  : SocksReplyText(proxy.socks_reply)) +
           ")";
  }
  // A 407 can come as a plain server reply or as the CONNECT answer behind a refused connection.
  const bool asks_credentials =
      (r.Failure == TDownloadFailure::ServerReply && r.ReplyCode == 407) ||
      (r.Failure == TDownloadFailure::ConnectionRefused && proxy.tunnel_status == 407);
  if (asks_credentials) return CredentialsRefused(proxy, " (407 Proxy Authentication Required)");
  // Some proxies answer a wrong password with 401; to a CONNECT only the proxy answers.
  if (r.Failure == TDownloadFailure::ConnectionRefused && proxy.tunnel_status == 401 &&
      proxy.credentials) {
    return CredentialsRefused(proxy, " (CONNECT answered 401)");
  }
  // Any other refused connection here has a nonzero CONNECT answer, because tunnel_status 0 was
  // taken as unreachable above.
  if (r.Failure == TDownloadFailure::ConnectionRefused) {
    return "the proxy " + proxy.name + " refused the tunnel to the server (CONNECT answered " +
           std::to_string(proxy.tunnel_status) + ")";
  }
  return {};
}

}  // namespace

std::string FailureMessage(const std::string& url, const TDownloadResult& result,
                           const ProxyFacts& proxy, const std::string& detail) {
  // Only a Failed outcome can be blamed on the proxy.
  if (result.Outcome == TDownloadOutcome::Failed) {
    const std::string cause = ProxyCause(result, proxy);
    if (!cause.empty()) return "download of " + url + " failed: " + cause;
  }
  return FailureMessage(url, result, false) + detail + " (through the proxy " + proxy.name + ")";
}

std::string FailureMessage(const std::string& url, const TDownloadResult& result, bool ftp) {
  return "download of " + url + " failed: " + Cause(result, ftp);
}

std::string NativePath(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

}  // namespace ov::fetch
