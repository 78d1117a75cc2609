// How a start's failure is told by its cause: the socket's error number, a file that cannot be
// written, and the counts the two progress events carry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "download/downloader_types.h"
#include "net/stream.h"

namespace ov {

// The cause a socket's LastError stands for; None for 0.
TDownloadFailure SocketFailure(std::int32_t error);
// Why a part file at `path` could not be opened or created: held by another program when it
// exists, no permission on the folder otherwise.
TDownloadFailure FileOpenFailure(const std::string& path);
// The cause a failed write to the part file stands for, from the system's error of that write:
// no space, no permission, or a write error of its own (a disk that went away, ...).
TDownloadFailure PartFileWriteFailure(FileWriteError::Kind kind);
// The English detail of such a failure, for logs.
std::string PartFileWriteDetail(std::int32_t system_code);

// The byte counts an event carries for the 64-bit ones: both halved as often as the larger
// needs to fit in 32 bits, so that done / total keeps its value and reaches 1 at the end.
struct EventCountPair {
  std::int32_t total = 0;
  std::int32_t done = 0;
};
EventCountPair EventCounts(std::int64_t total, std::int64_t done);

}  // namespace ov
