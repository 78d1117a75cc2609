#include "tools/ovfetch/ovfetch_messages.h"

namespace ov::fetch {
namespace {

std::string WithDetail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + " (" + detail + ")";
}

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
      return r.Detail.empty() ? "unknown error" : r.Detail;
  }
}

}  // namespace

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
