#include "platform/win32/process_guards.h"

namespace ov {

bool RestrictDllSearchToSystem() {
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
  SetDllDirectoryW(L"");  // the current folder leaves the search on every Windows
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return false;
  const auto entry = GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (entry == nullptr) return false;
  return reinterpret_cast<SetDefaultDirs>(reinterpret_cast<void*>(entry))(kSearchSystem32) != 0;
}

SingleInstance::SingleInstance(const std::wstring& name)
    : mutex_(CreateMutexW(nullptr, TRUE, name.c_str())) {
  const DWORD error = GetLastError();
  // No mutex at all (no rights on the name) must not keep the installer from running.
  acquired_ = mutex_ == nullptr || error != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (mutex_ == nullptr) return;
  if (acquired_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

}  // namespace ov
