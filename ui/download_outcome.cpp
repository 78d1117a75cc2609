#include "ui/download_outcome.h"

namespace ov {
namespace {

DownloadResult Failed(DownloadCause cause) { return DownloadResult::Failure(cause); }

// The file layer reports an unopenable file in English; the installer asks the disk why.
bool FileOpenError(const std::string& message) { return message.rfind("Cannot open file", 0) == 0; }

DownloadResult FromSocketError(const StartFacts& facts, int connect_seconds, int read_seconds) {
  switch (facts.SocketError) {
    case 11001:  // host not found
    case 11002:  // try again
    case 11003:  // no recovery
    case 11004:  // no data
      return Failed(DownloadCause::NameNotFound);
    case 10061:
      return Failed(DownloadCause::ConnectionRefused);
    case 10051:  // network unreachable
    case 10065:  // host unreachable
      return Failed(DownloadCause::Unreachable);
    case 10060: {
      DownloadResult result = Failed(DownloadCause::TimedOut);
      result.Seconds = facts.Connected ? read_seconds : connect_seconds;
      return result;
    }
    default:
      break;
  }
  // Reset, aborted, or closed before the end: what arrived waits in the ".part".
  return Failed(facts.Connected ? DownloadCause::ConnectionCut : DownloadCause::Other);
}

}  // namespace

DownloadResult ResultFromStart(const StartFacts& facts, int connect_seconds, int read_seconds) {
  if (facts.Paused) return DownloadResult::Pause();
  if (!facts.Raised.empty()) {
    DownloadResult result = Failed(DownloadCause::Other);
    if (FileOpenError(facts.Raised)) {
      result.Cause = DownloadCause::AccessDenied;
    } else {
      result.Detail = facts.Raised;
    }
    return result;
  }
  if (facts.FinalFile) return {};
  if (facts.ReplyCode >= 400 && !facts.ReplyText.empty()) {
    DownloadResult result = Failed(DownloadCause::ServerError);
    result.HttpCode = facts.ReplyCode;
    result.HttpReason = facts.ReplyText;
    return result;
  }
  return FromSocketError(facts, connect_seconds, read_seconds);
}

}  // namespace ov
