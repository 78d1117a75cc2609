#pragma once
// The few file-system operations the installer needs, on UTF-8 paths.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "crypto/sha256_digest.h"

namespace ov {

// For each file under a folder (sub-folders included) a mark that differs whenever the file
// was written or replaced since the last look; keyed by full path.
using FileMarks = std::map<std::string, std::string>;

// Why a file cannot be written.
enum class WriteProblem { None, DiskFull, AccessDenied, InUse };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool FileExists(const std::string& path) const = 0;
  virtual bool DirectoryExists(const std::string& path) const = 0;
  // Creates the folder with any missing parents; true when it exists afterwards.
  virtual bool CreateDirectories(const std::string& path) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Copies a file, replacing `to` only when `overwrite`; true on success.
  virtual bool DuplicateFile(const std::string& from, const std::string& to, bool overwrite) = 0;
  // Creates or truncates `path` and writes `bytes`. Returns 0 or a Windows-style I/O error code
  // (2 not found, 3 bad path or missing folder, 4 too many files, 5 access denied, 101 disk full).
  virtual int WriteFile(const std::string& path, const std::string& bytes) = 0;
  virtual FileMarks MarkFiles(const std::string& folder) const = 0;
  // Whether `path` could be opened for writing now, and if not why; when the disk holding it
  // has (almost) no free space left, DiskFull. Leaves no file behind.
  virtual WriteProblem ProbeWrite(const std::string& path) const = 0;
  // The whole content of a file of at most `max_bytes` bytes; empty when it cannot be read or
  // is larger.
  virtual std::optional<std::string> ReadFile(const std::string& path,
                                              std::size_t max_bytes) const = 0;
  // SHA-256 of a file's content, read in bounded blocks; empty when it cannot be read to its end.
  virtual std::optional<crypto::Sha256Digest> Sha256OfFile(const std::string& path) const = 0;
  // Local wall-clock time as "YYYYMMDD-HHMMSS", for names of backup copies.
  virtual std::string TimestampText() const = 0;
};

}  // namespace ov
