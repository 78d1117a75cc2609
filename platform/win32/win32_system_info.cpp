/*
 * Answers system questions with Win32 calls. The Windows directory and the SystemDrive variable
 * are read into MAX_PATH buffers, the OS version comes from GetVersionExW, and the desktop folders
 * come from SHGetFolderPathW. Each text result is converted to UTF-8. A failed call gives an empty
 * string or a default OsVersion.
 */
#include "platform/win32/win32_system_info.h"

#include <shlobj.h>
#include <windows.h>

#include "net/unicode.h"

namespace ov {

std::string Win32SystemInfo::WindowsDirectory() const {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  // On a buffer that is too small these calls return the size they need, so a length of MAX_PATH
  // or more is refused like an error.
  if (length == 0 || length >= MAX_PATH) return {};
  return Narrow(std::wstring_view(buffer, length));
}

std::string Win32SystemInfo::SystemDriveValue() const {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"SystemDrive", buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return Narrow(std::wstring_view(buffer, length));
}

OsVersion Win32SystemInfo::Version() const {
  OSVERSIONINFOW info{};
  // GetVersionExW requires the structure size to be filled in before the call.
  info.dwOSVersionInfoSize = sizeof info;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  if (!GetVersionExW(&info)) return {};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

namespace {

std::string ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return Narrow(buffer);
}

}  // namespace

std::string Win32SystemInfo::ShellDesktopFolder() const {
  return ShellFolder(CSIDL_DESKTOPDIRECTORY);
}

std::string Win32SystemInfo::CommonDesktopFolder() const {
  return ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
}

}  // namespace ov
