/*
 * Implements the installer's file-system operations with Win32 calls on UTF-8 paths widened to
 * UTF-16. MarkFiles walks a folder tree through MarkFolder and records for each file a text built
 * by MarkOf from sizes and timestamps. Comparing two such maps shows which files were written in
 * between. WriteFile and ProbeWrite open files without sharing, so a file someone else holds open
 * is reported rather than written. ReadFile and Sha256OfFile go through FileStream and treat a
 * short read as failure.
 */
#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "crypto/sha256.h"
#include "net/stream.h"
#include "net/unicode.h"
#include "platform/win32/win32_handles.h"

namespace ov {
namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

// Windows error codes onto the I/O error codes the installer reports.
int IoCode(DWORD error) {
  // Name-related errors become 3 and both disk-full errors become 101. Other codes pass through
  // unchanged, since Win32 already uses 2, 4 and 5 for not found, too many files and access
  // denied.
  switch (error) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return 3;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 101;
    default:
      return static_cast<int>(error);
  }
}

std::string FolderOf(const std::string& path) {
  // The folder keeps its trailing separator. A bare name such as "log.txt" gives an empty folder.
  const std::size_t end = path.find_last_of("\\/");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// The time is rendered as its raw count of 100-nanosecond ticks.
std::string TimeText(const LARGE_INTEGER& time) { return std::to_string(time.QuadPart); }

// The change time moves on every write and cannot be set back by a program (an unpacker sets
// the write time to the archived one), so it tells whether this run wrote the file.
std::string MarkOf(const std::wstring& path, const WIN32_FIND_DATAW& found) {
  // Size and last-write time come from the directory listing and need no open handle. Change and
  // creation times are added only when the file can be opened for its attributes.
  std::string mark = std::to_string(found.nFileSizeHigh) + ":" +
                     std::to_string(found.nFileSizeLow) + ":" +
                     std::to_string(found.ftLastWriteTime.dwHighDateTime) + ":" +
                     std::to_string(found.ftLastWriteTime.dwLowDateTime);
  const win32::KernelHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
  FILE_BASIC_INFO info{};
  if (file.Get() != INVALID_HANDLE_VALUE &&
      GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &info, sizeof info)) {
    mark += ":" + TimeText(info.ChangeTime) + ":" + TimeText(info.CreationTime);
  }
  return mark;
}

// `folder` must end with a backslash, since "*" and entry names are appended to it directly.
void MarkFolder(const std::wstring& folder, FileMarks& marks, int depth) {
  if (depth > 16) return;  // junction loops
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      MarkFolder(folder + name + L"\\", marks, depth + 1);
    } else {
      // A path seen twice keeps only its last mark.
      marks[Narrow(folder + name)] = MarkOf(folder + name, found);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

FileMarks Win32FileSystem::MarkFiles(const std::string& folder) const {
  FileMarks marks;
  std::wstring wide = Widen(folder);
  // The trailing backslash is added here so that MarkFolder can append names directly.
  if (!wide.empty() && wide.back() != L'\\') wide += L'\\';
  MarkFolder(wide, marks, 0);
  return marks;
}

WriteProblem Win32FileSystem::ProbeWrite(const std::string& path) const {
  ULARGE_INTEGER free_bytes{};
  const std::string folder = FolderOf(path);
  // Free space below 64 KiB counts as a full disk before any open is tried. The check is skipped
  // when the path names no folder or the free space cannot be read.
  if (!folder.empty() &&
      GetDiskFreeSpaceExW(Widen(folder).c_str(), &free_bytes, nullptr, nullptr) &&
      free_bytes.QuadPart < 64 * 1024) {
    return WriteProblem::DiskFull;
  }
  // Whether the file existed is recorded before the open, because OPEN_ALWAYS creates a missing
  // file. Only a file created by the probe is deleted afterwards, and an existing file is not
  // truncated.
  const bool existed = FileExists(path);
  // Share mode 0 makes the open fail when any other handle is open on the file, which is reported
  // as InUse.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return WriteProblem::InUse;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return WriteProblem::DiskFull;
      // Every error not listed above is reported as AccessDenied.
      default:
        return WriteProblem::AccessDenied;
    }
  }
  CloseHandle(file);
  if (!existed) DeleteFileW(Widen(path).c_str());
  return WriteProblem::None;
}

bool Win32FileSystem::FileExists(const std::string& path) const {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::DirectoryExists(const std::string& path) const {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::CreateDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty() || DirectoryExists(folder)) return !folder.empty();
  const std::size_t parent_end = folder.find_last_of("\\/");
  if (parent_end != std::string::npos && parent_end > 0)
    CreateDirectories(folder.substr(0, parent_end + 1));
  // When CreateDirectoryW fails, the folder still counts as success if it exists afterwards, for
  // example when it was made meanwhile.
  return CreateDirectoryW(Widen(folder).c_str(), nullptr) || DirectoryExists(folder);
}

bool Win32FileSystem::RemoveFile(const std::string& path) {
  return DeleteFileW(Widen(path).c_str()) != 0;
}

bool Win32FileSystem::DuplicateFile(const std::string& from, const std::string& to,
                                    bool overwrite) {
  // CopyFileW's third argument means fail-if-exists, so it is the inverse of `overwrite`.
  return CopyFileW(Widen(from).c_str(), Widen(to).c_str(), overwrite ? FALSE : TRUE) != 0;
}

int Win32FileSystem::WriteFile(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, and share mode 0 refuses a file that is open
  // elsewhere.
  const win32::KernelHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return IoCode(GetLastError());
  DWORD written = 0;
  if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return IoCode(GetLastError());
  }
  return written == bytes.size() ? 0 : 101;  // fewer bytes than asked: the disk is full
}

std::optional<std::string> Win32FileSystem::ReadFile(const std::string& path,
                                                     std::size_t max_bytes) const {
  const auto file = FileStream::Open(path, FileStream::Mode::OpenRead, nullptr);
  // The size is checked before anything is read, so a file larger than `max_bytes` is never
  // loaded.
  if (!file || file->Size() < 0 || static_cast<std::uint64_t>(file->Size()) > max_bytes)
    return std::nullopt;
  const auto size = static_cast<std::size_t>(file->Size());
  std::string bytes = ReadBytesFromStream(*file, size);
  // A read shorter than the size seen at open, such as after a read error, yields nullopt.
  if (bytes.size() != size) return std::nullopt;
  return bytes;
}

std::optional<crypto::Sha256Digest> Win32FileSystem::Sha256OfFile(const std::string& path) const {
  const auto file = FileStream::Open(path, FileStream::Mode::OpenRead, nullptr);
  if (!file) return std::nullopt;
  constexpr std::size_t kBlock = 256 * 1024;
  const auto block = std::make_unique<char[]>(kBlock);
  crypto::Sha256 hash;
  std::int64_t hashed = 0;
  for (std::size_t got; (got = file->Read(block.get(), kBlock)) > 0;) {
    hash.Update(block.get(), got);
    hashed += static_cast<std::int64_t>(got);
  }
  // Read returns 0 both at the end and on an error, so only a total equal to the file size proves
  // the whole file was hashed.
  if (hashed != file->Size()) return std::nullopt;  // stopped by a read error, not by the end
  return hash.Final();
}

std::string Win32FileSystem::TimestampText() const {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  // The result is 15 characters, which fits the 32-byte buffer with room to spare.
  std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace ov
