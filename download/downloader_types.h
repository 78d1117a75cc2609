// Shared types of the download component: its status, the five events, the proxy and FTP
// settings objects, the protocol choice and the one exception it raises.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "crypto/sha256_digest.h"
#include "net/block_socket_types.h"

namespace ov {

class TDownloaderEngine;

enum TDownloadStatus : std::uint8_t {
  stNone = 0,
  stStop = 1,
  stDownload = 2,
  stPause = 3,
  stResume = 4,
  stRedirect = 5,
};

enum TDownloaderProtocolo : std::uint8_t { protNenhum = 0, protHTTP = 1, protFTP = 2 };

// Sender of the two hook events is the socket that raised the underlying report; byte counts
// are the 32-bit values the application sees (saturated for files beyond 2 GiB).
using TDownloaderHookStatus =
    std::function<void(TBlockSocket& Sender, THookSocketReason Reason, std::int32_t BytesToDownload,
                       std::int32_t BytesDownloaded)>;
using TDownloaderHookMonitor = std::function<void(
    TBlockSocket& Sender, std::int32_t BytesToDownload, std::int32_t BytesDownloaded,
    double AverageSpeed, std::uint16_t Hour, std::uint16_t Min, std::uint16_t Sec)>;
using TDownloaderStatusEvent =
    std::function<void(TDownloaderEngine& Sender, TDownloadStatus DownloadStatus)>;
using TDownloaderBeforeDownload = std::function<void(TDownloaderEngine& Sender)>;
using TDownloaderAfterDownload = std::function<void(TDownloaderEngine& Sender)>;
// Asked before a finished download gets its final name, with the full path it is to have and
// the SHA-256 of the part file's bytes, computed while they were received. False refuses the
// file: the part file is deleted and the start fails as Rejected. It must not raise.
using TDownloaderVerifyFile =
    std::function<bool(const std::string& FinalPath, const crypto::Sha256Digest& Digest)>;

// How the last start of the component ended, decided from what happened during that start,
// never from the files found on disk afterwards.
enum class TDownloadOutcome : std::uint8_t { None, Completed, Failed, Stopped, Paused };

// Why a failed start failed; the application turns each cause into its own message.
enum class TDownloadFailure : std::uint8_t {
  None,
  NameNotFound,       // the host name could not be resolved
  ConnectionRefused,  // nothing listens at the address
  TimedOut,           // no answer, or no progress, within the deadline
  ConnectionCut,      // the transfer ended early; the ".part" file resumes it
  ServerReply,        // an HTTP status or FTP reply that is no success (ReplyCode, ReplyText)
  RedirectFailed,     // too many redirects, or one that may not be followed
  DiskFull,           // a write to the ".part" file found no space (or no quota) left
  AccessDenied,       // no permission on the destination folder or file
  WriteFailed,        // a write to the ".part" file failed otherwise; SystemError says how
  FileInUse,          // another program holds the file
  Protocol,           // the peer broke the protocol (bad framing, a range that lies, ...)
  Rejected,           // the whole file arrived but the verification refused it; it was deleted
  TlsFailed,          // the server's certificate was refused or the TLS handshake failed;
                      // Detail holds the TLS plug-in's reason
  Other,
};

// The outcome of one start with what is known of its cause.
struct TDownloadResult {
  TDownloadOutcome Outcome = TDownloadOutcome::None;
  TDownloadFailure Failure = TDownloadFailure::None;
  std::int32_t ErrorCode = 0;  // Winsock number of a network failure, 0 otherwise
  std::int32_t ReplyCode = 0;  // the last HTTP status or FTP reply code
  std::string ReplyText;       // its reason phrase or reply text
  std::string Detail;          // English, for logs: the last redirect's Location, a file error, the
                               // TLS plug-in's reason ("untrusted certificate", ...)
  // The system's number of a failed write to the ".part" file (errno on POSIX, GetLastError's
  // on Windows), 0 otherwise.
  std::int32_t SystemError = 0;
};

// Proxy settings (an HTTP proxy, or a SOCKS 5 one); no behaviour.
struct TDownloaderProxy {
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;
  std::int32_t ProxyTimeout = 90000;  // milliseconds
  // Milliseconds one connection attempt may take; 0 = the system's own limit.
  std::int32_t ConnectTimeout = 0;
  // A SOCKS 5 proxy for HTTP and HTTPS downloads (host names are resolved by the proxy);
  // empty host: none. User and password, when given, go as RFC 1929 authentication.
  std::string SocksHost;
  std::string SocksPort;
  std::string SocksUser;
  std::string SocksPass;
};

// FTP connection settings; no behaviour.
struct TDownloaderFTP {
  std::string FtpHost;
  std::string FtpPort;
  std::string FtpUser;
  std::string FtpPass;
  std::int32_t FtpTimeout = 300000;  // milliseconds
};

// The component's exception: missing settings and file-system failures, Portuguese messages.
class EDownloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ov
