/*
 * Starts a file through ShellExecuteExW and blocks until the started process ends, serving the
 * calling thread's window messages meanwhile. Run does the work. RunAndWait shows the window
 * normally in a given working directory, and RunHiddenAndWait hides it and passes parameters.
 * While it waits, each wake-up on new input either calls the caller's pump or dispatches the
 * queued messages itself.
 */
#include "platform/win32/win32_shell_runner.h"

#include <shellapi.h>

#include "net/unicode.h"
#include "platform/win32/win32_handles.h"

namespace ov {
namespace {

void DispatchPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Sleeps until the process ends or a message arrives; messages go to `pump`.
void WaitWhilePumping(HANDLE process, const std::function<void()>& pump) {
  for (;;) {
    // MsgWaitForMultipleObjects returns WAIT_OBJECT_0 when the process handle is signalled and
    // WAIT_OBJECT_0 + 1 when new input is queued.
    const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) return;  // ended, or the wait itself failed
    if (pump) {
      // A supplied pump has to drain the queue itself; messages it leaves queued do not count as
      // new input, so they do not wake the next wait.
      pump();
    } else {
      DispatchPendingMessages();
    }
  }
}

}  // namespace

RunResult Win32ShellRunner::Run(const std::string& file, const std::string& parameters,
                                const std::string& working_dir, int show,
                                const std::function<void()>& pump) {
  const std::wstring wide_file = Widen(file);
  const std::wstring wide_parameters = Widen(parameters);
  const std::wstring wide_dir = Widen(working_dir);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask =
      SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;  // the caller reports a failed start itself
  info.hwnd = Owner();
  info.lpFile = wide_file.c_str();
  // An empty string is passed as null, so the shell uses its defaults for parameters and
  // directory.
  info.lpParameters = parameters.empty() ? nullptr : wide_parameters.c_str();
  info.lpDirectory = working_dir.empty() ? nullptr : wide_dir.c_str();
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return {};
  // The shell can report success without giving a process handle, and then there is nothing to
  // wait on.
  if (!info.hProcess) return {RunResult::Status::NoProcess, 0};
  const win32::KernelHandle process(info.hProcess);
  WaitWhilePumping(process.Get(), pump);
  DWORD code = 0;
  // The exit code is read only after the wait loop has returned.
  if (!GetExitCodeProcess(process.Get(), &code)) return {RunResult::Status::NoProcess, 0};
  return {RunResult::Status::Ended, code};
}

RunResult Win32ShellRunner::RunAndWait(const std::string& file, const std::string& working_dir,
                                       const std::function<void()>& pump) {
  return Run(file, "", working_dir, SW_SHOWNORMAL, pump);
}

RunResult Win32ShellRunner::RunHiddenAndWait(const std::string& file, const std::string& parameters,
                                             const std::function<void()>& pump) {
  return Run(file, parameters, "", SW_HIDE, pump);
}

}  // namespace ov
