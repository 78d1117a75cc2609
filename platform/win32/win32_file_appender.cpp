#include "platform/win32/win32_file_appender.h"

#include "net/unicode.h"
#include "platform/win32/win32_handles.h"

namespace ov {
namespace {

// Writes all of `bytes`; 0 or the error code (112 when the disk took fewer bytes).
int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
      return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int Win32FileAppender::Append(const std::string& path, std::string_view bytes,
                              std::string_view header_when_empty) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end of the file.
  win32::KernelHandle file(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return static_cast<int>(GetLastError());
  if (size.QuadPart == 0) {
    if (const int error = WriteAll(file.Get(), header_when_empty)) return error;
  }
  return WriteAll(file.Get(), bytes);
}

}  // namespace ov
