#pragma once
// What the installation sequence needs from the download component.

#include <cstdint>
#include <functional>
#include <string>

#include "crypto/sha256_digest.h"

namespace ov {

// Why a download did not deliver its file.
enum class DownloadCause {
  None,
  NameNotFound,       // the server's name could not be looked up
  ConnectionRefused,  // nothing answers at the server's address
  Unreachable,        // no route to the server's network
  TimedOut,           // no answer, or no progress, within Seconds
  ConnectionCut,      // the transfer ended early; the ".part" resumes it
  ServerError,        // the server answered with an HTTP error (HttpCode, HttpReason)
  DiskFull,
  AccessDenied,  // no permission on the destination folder or file
  FileInUse,     // another program holds the file
  WriteFailed,   // writing the file failed otherwise; SystemError is the system's number
  // The server's certificate was refused, or no secure connection could be made with it:
  // the file is never taken from that server, and retrying cannot help.
  CertificateUntrusted,     // not from a trusted authority (or self-signed)
  CertificateOutOfDate,     // expired, or not valid yet (often this computer's clock)
  CertificateNameMismatch,  // issued for another name than the server's
  SecureConnectionFailed,   // the TLS handshake failed (old protocol versions, ...)
  // The whole file arrived, but the vendor's signed manifest does not vouch for its bytes: it
  // was deleted, never given its final name, and retrying cannot help.
  Rejected,
  Other,  // anything else; Detail says what
};

struct DownloadResult {
  enum class Status { Completed, Failed, Paused };
  Status State = Status::Completed;
  DownloadCause Cause = DownloadCause::None;
  int HttpCode = 0;         // the server's reply code when it answered
  std::string HttpReason;   // its reason phrase
  int Seconds = 0;          // the time limit that ran out (TimedOut)
  int SystemError = 0;      // the system's error number of a failed write (WriteFailed)
  std::string Detail;       // the component's own message, when it raised one
  std::uint64_t Bytes = 0;  // bytes of the file received by this attempt (for the log file)

  bool Completed() const { return State == Status::Completed; }
  static DownloadResult Failure(DownloadCause cause) {
    DownloadResult result;
    result.State = Status::Failed;
    result.Cause = cause;
    return result;
  }
  static DownloadResult Pause() {
    DownloadResult result;
    result.State = Status::Paused;
    return result;
  }
};

// Asked before a whole file gets its final name, with that full name and the SHA-256 of its
// bytes taken while they arrived; false refuses the file. It must not raise.
using FileCheck =
    std::function<bool(const std::string& final_path, const crypto::Sha256Digest& digest)>;

class FileDownloader {
 public:
  virtual ~FileDownloader() = default;
  // Every later download is judged by `check` (none when empty, the default): a refused file is
  // deleted and its download fails as Rejected.
  virtual void SetFileCheck(FileCheck check) = 0;
  // Downloads `url` by HTTP, directly (no proxy), into folder + name, and returns when the
  // transfer has ended. While incomplete the data lies in folder + name + ".part"; the final
  // name appears only when the whole file arrived, and a later call resumes a ".part".
  virtual DownloadResult Download(const std::string& url, const std::string& folder,
                                  const std::string& name) = 0;
  // Pauses the running download (callable from the component's own events, i.e. from inside
  // Download); its ".part" stays for a later resume. Does nothing when no download runs.
  virtual void Pause() = 0;
};

}  // namespace ov
