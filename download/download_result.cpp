/*
 * Maps low-level causes to TDownloadFailure values. It also scales 64-bit byte counts for events
 * that carry 32-bit ones. Socket error numbers not listed here fall to ConnectionCut.
 */
#include "download/download_result.h"

#include <algorithm>
#include <limits>

#include "download/part_file_ops.h"

namespace ov {

TDownloadFailure SocketFailure(std::int32_t error) {
  switch (error) {
    case 0:
      return TDownloadFailure::None;
    case 11001:  // host not found
    case 11002:  // no answer from the name server yet
    case 11003:
    case 11004:  // the name has no address
      return TDownloadFailure::NameNotFound;
    case 10061:
      return TDownloadFailure::ConnectionRefused;
    case 10060:
      return TDownloadFailure::TimedOut;
    case 10055:  // an answer beyond every budget
      return TDownloadFailure::Protocol;
    case 10091:  // the TLS plug-in refused the server or could not talk to it
      return TDownloadFailure::TlsFailed;
    default:
      return TDownloadFailure::ConnectionCut;
  }
}

TDownloadFailure FileOpenFailure(const std::string& path) {
  // Only the file's presence decides the cause; the open's own error is not consulted.
  return PathExists(path) ? TDownloadFailure::FileInUse : TDownloadFailure::AccessDenied;
}

TDownloadFailure PartFileWriteFailure(FileWriteError::Kind kind) {
  switch (kind) {
    case FileWriteError::Kind::DiskFull:
      return TDownloadFailure::DiskFull;
    case FileWriteError::Kind::AccessDenied:
      return TDownloadFailure::AccessDenied;
    case FileWriteError::Kind::None:
    case FileWriteError::Kind::Other:
      break;
  }
  // None and Other both end here, as does any value outside the enumeration.
  return TDownloadFailure::WriteFailed;
}

std::string PartFileWriteDetail(std::int32_t system_code) {
  return "writing the part file failed (system error " + std::to_string(system_code) + ")";
}

EventCountPair EventCounts(std::int64_t total, std::int64_t done) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int64_t larger = std::max({total, done, std::int64_t{0}});
  int shift = 0;
  while ((larger >> shift) > kMax) ++shift;
  const auto scaled = [shift](std::int64_t value) {
    // A negative value is clamped to minus the int32 maximum before shifting, so it still fits.
    return static_cast<std::int32_t>(std::max<std::int64_t>(value, -kMax) >> shift);
  };
  return {scaled(total), scaled(done)};
}

}  // namespace ov
