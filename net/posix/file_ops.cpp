/*
 * Answers path queries, deletes files and renames them with the POSIX stat, unlink and rename
 * calls, passing the UTF-8 path bytes unchanged.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "net/file_ops.h"

namespace ov {

PathKind KindOfPath(const std::string& utf8_path) {
  struct stat status {};
  // Any stat failure, including denied access, reports the path as Missing.
  if (::stat(utf8_path.c_str(), &status) != 0) return PathKind::Missing;
  return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
}

std::int64_t FileSizeAt(const std::string& utf8_path) {
  struct stat status {};
  if (::stat(utf8_path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool DeleteFileAt(const std::string& utf8_path) {
  // A folder or missing path returns false without calling unlink.
  return KindOfPath(utf8_path) == PathKind::File && ::unlink(utf8_path.c_str()) == 0;
}

bool MoveFileOnto(const std::string& from, const std::string& to) {
  // POSIX rename replaces an existing file at `to` in one step.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace ov
