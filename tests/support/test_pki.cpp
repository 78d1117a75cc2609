/*
 * Makes the PKI by running make_test_pki.sh on a fresh folder under /tmp, then polling for a file
 * named "done" in that folder, because under Wine the shell's end cannot be waited for. Once it
 * appears, the object maps PKI file names to Unix and local paths and to their bytes, and it
 * removes the whole folder when destroyed.
 */
#include "support/test_pki.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "support/requirements.h"
#include "support/unix_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ov::testing {
namespace {

// Runs `command` with the Unix shell; false when it could not be started.
bool StartShell(const std::string& command) {
#ifdef _WIN32
  // Wine starts Unix programs, but their end cannot be waited for from here: the caller
  // watches for the file the script makes last.
  std::string line = "Z:\\bin\\sh -c \"" + command + " >/dev/null 2>&1\"";
  std::wstring wide(line.begin(), line.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  // Both handles are closed at once; the shell keeps running, and only the poll in Make learns
  // when it is finished.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
#else
  // std::system returns -1 only when no shell could be run, and the script's exit status is
  // ignored, so success is judged by the "done" file alone.
  return std::system((command + " >/dev/null 2>&1").c_str()) != -1;
#endif
}

}  // namespace

std::unique_ptr<TestPki> TestPki::Make(std::string* error) {
  std::random_device random;
  std::unique_ptr<TestPki> pki(new TestPki());
  // Two random numbers in the name keep runs that share /tmp from writing into one folder; the
  // name holds only digits, so the single quotes at the next step are enough.
  pki->unix_folder_ = "/tmp/ov-pki-" + std::to_string(random()) + "-" + std::to_string(random());
  const std::string script = SourceDir() + "/tests/support/make_test_pki.sh";
  if (!StartShell("sh '" + script + "' '" + pki->unix_folder_ + "'")) {
    if (error != nullptr) *error = "cannot start the shell for " + script;
    return nullptr;
  }
  // The poll checks every 20 ms for up to 30 s; a script that fails never writes "done", so it
  // ends here with the openssl hint.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ignored;
  while (!std::filesystem::exists(pki->Path("done"), ignored)) {
    if (std::chrono::steady_clock::now() > deadline) {
      if (error != nullptr) *error = script + " made no PKI (is openssl installed?)";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pki;
}

TestPki::~TestPki() {
  std::error_code ignored;
  std::filesystem::remove_all(LocalPath(unix_folder_), ignored);
}

std::string TestPki::Path(const std::string& name) const { return LocalPath(UnixPath(name)); }

std::string TestPki::Read(const std::string& name) const { return ReadWholeFile(Path(name)); }

}  // namespace ov::testing
