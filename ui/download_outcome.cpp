#include "ui/download_outcome.h"

#include "installer/download_proxy.h"

namespace ov {
namespace {

DownloadResult Failed(DownloadCause cause) { return DownloadResult::Failure(cause); }

// Causes the component has no name for, told by the network error behind them.
DownloadCause FromErrorCode(std::int32_t error_code) {
  switch (error_code) {
    case 10051:  // network unreachable
    case 10065:  // host unreachable
      return DownloadCause::Unreachable;
    default:
      return DownloadCause::Other;
  }
}

// The TLS plug-in's reason for a refused server, told by the cause the installer names.
DownloadCause FromTlsReason(const std::string& reason) {
  if (reason == "untrusted certificate") return DownloadCause::CertificateUntrusted;
  if (reason == "certificate expired" || reason == "certificate not yet valid")
    return DownloadCause::CertificateOutOfDate;
  if (reason == "certificate name mismatch") return DownloadCause::CertificateNameMismatch;
  return DownloadCause::SecureConnectionFailed;
}

DownloadResult FromFailure(const StartFacts& facts, int connect_seconds, int read_seconds) {
  const TDownloadResult& last = facts.Last;
  switch (last.Failure) {
    case TDownloadFailure::NameNotFound:
      return Failed(DownloadCause::NameNotFound);
    case TDownloadFailure::ConnectionRefused:
      return Failed(DownloadCause::ConnectionRefused);
    case TDownloadFailure::TimedOut: {
      DownloadResult result = Failed(DownloadCause::TimedOut);
      result.Seconds = facts.Connected ? read_seconds : connect_seconds;
      return result;
    }
    case TDownloadFailure::ConnectionCut:
      return Failed(DownloadCause::ConnectionCut);
    case TDownloadFailure::ServerReply:
      if (last.ReplyCode >= 400) {
        DownloadResult result = Failed(DownloadCause::ServerError);
        result.HttpCode = last.ReplyCode;
        result.HttpReason = last.ReplyText;
        return result;
      }
      return Failed(DownloadCause::Other);
    case TDownloadFailure::DiskFull:
      return Failed(DownloadCause::DiskFull);
    case TDownloadFailure::AccessDenied:
      return Failed(DownloadCause::AccessDenied);
    case TDownloadFailure::FileInUse:
      return Failed(DownloadCause::FileInUse);
    case TDownloadFailure::WriteFailed: {
      DownloadResult result = Failed(DownloadCause::WriteFailed);
      result.SystemError = last.SystemError;
      return result;
    }
    case TDownloadFailure::Rejected:
      return Failed(DownloadCause::Rejected);
    case TDownloadFailure::TlsFailed:
      return Failed(FromTlsReason(last.Detail));
    default:
      // Redirect and protocol failures and the rest: their English details stay in the
      // component; the user is told that the file did not arrive whole.
      return Failed(FromErrorCode(last.ErrorCode));
  }
}

}  // namespace

DownloadResult ResultFromStart(const StartFacts& facts, int connect_seconds, int read_seconds) {
  const TDownloadOutcome outcome = facts.Last.Outcome;
  if (facts.Paused || outcome == TDownloadOutcome::Paused || outcome == TDownloadOutcome::Stopped)
    return DownloadResult::Pause();
  if (outcome == TDownloadOutcome::Completed) return {};
  DownloadResult result = FromFailure(facts, connect_seconds, read_seconds);
  // The component's own message is Portuguese and names what is missing (settings); file
  // failures already have their cause.
  if (!facts.Raised.empty() && result.Cause == DownloadCause::Other) result.Detail = facts.Raised;
  return result;
}

DownloadResult BlameProxy(DownloadResult result, const ProxyAddress& proxy, bool connected) {
  const DownloadCause cause = result.Cause;
  const bool no_connection =
      !connected &&
      (cause == DownloadCause::NameNotFound || cause == DownloadCause::ConnectionRefused ||
       cause == DownloadCause::Unreachable || cause == DownloadCause::TimedOut);
  const bool credentials = cause == DownloadCause::ServerError && result.HttpCode == 407;
  if (!no_connection && !credentials) return result;
  result.Cause = DownloadCause::Other;
  result.Detail = credentials ? ProxyAuthenticationText(proxy) : ProxyUnreachableText(proxy);
  return result;
}

}  // namespace ov
