/*
 * Implements the path helpers on Windows. Each one widens the UTF-8 path, makes one wide-character
 * file API call, and turns that call's failure into the helper's failure value.
 */
#include <windows.h>

#include "net/file_ops.h"
#include "net/unicode.h"

namespace ov {

PathKind KindOfPath(const std::string& utf8_path) {
  const DWORD attributes = GetFileAttributesW(Widen(utf8_path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

std::int64_t FileSizeAt(const std::string& utf8_path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen(utf8_path).c_str(), GetFileExInfoStandard, &data)) return -1;
  // A folder reports -1, the same as a missing path, so a non-negative result always means a file.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // For example, high 1 and low 0 combine to 4294967296.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool DeleteFileAt(const std::string& utf8_path) {
  return DeleteFileW(Widen(utf8_path).c_str()) != 0;
}

bool MoveFileOnto(const std::string& from, const std::string& to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace ov
