/*
 * Wraps a download's file steps on UTF-8 paths, and adds part-suffix naming, folder joining and a
 * retried replace.
 */
#include "download/part_file_ops.h"

#include <chrono>
#include <thread>

#include "net/file_ops.h"

namespace ov {
namespace {

constexpr int kReplaceAttempts = 20;
constexpr auto kReplacePause = std::chrono::milliseconds(50);

}  // namespace

std::string WithPartSuffix(const std::string& name) {
  if (name.empty() || name.ends_with(kPartSuffix)) return name;
  return name + std::string(kPartSuffix);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + kSeparator + name;
}

bool PathExists(const std::string& utf8_path) { return KindOfPath(utf8_path) != PathKind::Missing; }

std::int64_t FileBytesOnDisk(const std::string& utf8_path) { return FileSizeAt(utf8_path); }

bool RemoveFileIfPresent(const std::string& utf8_path) {
  DeleteFileAt(utf8_path);
  // Success is judged by the path being gone afterwards, so a file that never existed counts as
  // removed.
  return !PathExists(utf8_path);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (MoveFileOnto(from, to)) return true;
    // A source that has vanished ends the retries. Otherwise 20 tries 50 ms apart wait about one
    // second in all.
    if (!PathExists(from)) return false;
    std::this_thread::sleep_for(kReplacePause);
  }
  return false;
}

}  // namespace ov
