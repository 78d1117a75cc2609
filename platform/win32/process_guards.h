#pragma once
// Start-up guards of the installer process: where DLLs may come from, and one installer at a
// time on the computer.

#include <windows.h>

#include <string>

namespace ov {

// Restricts the DLL search of this process to the system folder, so that a DLL planted beside
// the installer (a download folder) is never loaded in place of a system one. Does nothing on a
// Windows without SetDefaultDllDirectories beyond taking the current folder out of the search.
// True when the system-folder-only search is in force.
bool RestrictDllSearchToSystem();

// A named mutex held for the lifetime of the object; Acquired() is false when another process
// holds it already (another installer is running).
class SingleInstance {
 public:
  explicit SingleInstance(const std::wstring& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  bool Acquired() const { return acquired_; }

 private:
  HANDLE mutex_ = nullptr;
  bool acquired_ = false;
};

// The name every copy of this installer uses, whatever its edition or folder.
inline constexpr const wchar_t* kInstallerMutexName = L"Global\\OvilarInstalador.EmExecucao";

}  // namespace ov
