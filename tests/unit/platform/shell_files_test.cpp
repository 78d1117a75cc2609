#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "crypto/sha256.h"
#include "installer/batch_script.h"
#include "installer/install_context.h"
#include "net/unicode.h"
#include "platform/win32/process_guards.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_ini_writer.h"
#include "platform/win32/win32_shell_runner.h"
#include "platform/win32/win32_system_info.h"
#include "unit/platform/wine_helpers.h"

namespace ov {
namespace {

// The script runs to its end in the given working folder, and messages posted meanwhile reach
// the pump instead of being left waiting.
TEST(Win32ShellRunner, RunsABatchFileToItsEndInTheWorkingFolderWhileMessagesFlow) {
  const std::string folder = test::MakeTempFolder();
  const std::string script = folder + "passo.bat";
  Win32FileSystem files;
  ASSERT_EQ(WriteScript(files, script,
                        {"@echo off", "for /L %%i in (1,1,300) do echo %%i > contagem.txt",
                         "cd > onde.txt", "echo fim> fim.txt"}),
            0);
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make sure this thread has a queue
  PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
  int seen = 0;
  const auto pump = [&] {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) seen += msg.message == WM_APP + 7 ? 1 : 0;
  };
  Win32ShellRunner runner;
  const RunResult run = runner.RunAndWait(script, folder, pump);
  ASSERT_EQ(run.State, RunResult::Status::Ended);
  EXPECT_EQ(run.ExitCode, 0u);
  EXPECT_EQ(test::ReadWholeFile(folder + "fim.txt"), "fim\r\n");  // finished before returning
  std::string where = test::ReadWholeFile(folder + "onde.txt");
  while (!where.empty() && (where.back() == '\n' || where.back() == '\r' || where.back() == ' '))
    where.pop_back();
  EXPECT_EQ(where + "\\", folder);
  EXPECT_EQ(seen, 1);
}

// Handles this process holds, as the system's handle table lists them (the count the process
// itself can ask for is not kept by every Windows implementation).
int OwnHandleCount() {
  struct Entry {
    ULONG pid;
    UCHAR type;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004L);
  std::vector<char> buffer(1 << 20);
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         nullptr)) == kLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
  int own = 0;
  for (ULONG i = 0; i < count; ++i) own += entries[i].pid == GetCurrentProcessId() ? 1 : 0;
  return own;
}

std::uint64_t OwnCpuMs() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
  };
  return ms(kernel) + ms(user);
}

// While the started script runs the runner sleeps in its wait (no polling loop), and when it
// has ended the runner holds nothing of it: no process handle stays open.
TEST(Win32ShellRunner, WaitsWithoutSpinningAndKeepsNoHandle) {
  const std::string folder = test::MakeTempFolder();
  const std::string script = folder + "espera.bat";
  Win32FileSystem files;
  ASSERT_EQ(WriteScript(files, script, {"@echo off", "ping -n 2 127.0.0.1 > nul"}), 0);
  Win32ShellRunner runner;
  ASSERT_EQ(runner.RunAndWait(script, folder, nullptr).State,  // the shell keeps what it loads once
            RunResult::Status::Ended);
  const int handles = OwnHandleCount();
  ASSERT_GT(handles, 0) << "the handle table cannot be read";
  const std::uint64_t cpu_before = OwnCpuMs();
  const ULONGLONG started = GetTickCount64();
  ASSERT_EQ(runner.RunAndWait(script, folder, nullptr).State, RunResult::Status::Ended);
  const ULONGLONG waited = GetTickCount64() - started;
  const std::uint64_t cpu = OwnCpuMs() - cpu_before;
  ASSERT_GE(waited, 500u) << "the script ended too soon to tell a wait from a spin";
  EXPECT_LT(cpu, waited / 4) << "the runner used the processor while it waited";
  EXPECT_EQ(OwnHandleCount(), handles) << "a handle of the started process stayed open";
}

TEST(Win32ShellRunner, NothingStartedReturnsAtOnce) {
  Win32ShellRunner runner;
  EXPECT_EQ(runner.RunAndWait(test::MakeTempFolder() + "naoexiste.bat", "", nullptr).State,
            RunResult::Status::NotStarted);
}

// The scripts end with "@echo on" after their command: the script's exit code must still be the
// command's, or a failed extraction or setup would pass for a good one.
TEST(Win32ShellRunner, ScriptExitCodeIsItsCommandsOneAfterTheClosingEcho) {
  const std::string folder = test::MakeTempFolder();
  Win32FileSystem files;
  struct Case {
    const char* Command;
    std::uint32_t Code;
  } cases[] = {{"cmd /c exit 3", 3}, {"cmd /c exit 0", 0}, {"naoexiste_programa.exe", 9009}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string script = folder + test::UniqueName("passo") + ".bat";
    ASSERT_EQ(WriteScript(files, script, {"@echo Passo", "@echo off", c.Command, "@echo on"}), 0);
    const RunResult run = Win32ShellRunner().RunAndWait(script, folder, nullptr);
    ASSERT_EQ(run.State, RunResult::Status::Ended);
    EXPECT_EQ(run.ExitCode, c.Code);
  }
  const RunResult hidden = Win32ShellRunner().RunHiddenAndWait("cmd.exe", "/c exit 5", nullptr);
  ASSERT_EQ(hidden.State, RunResult::Status::Ended);
  EXPECT_EQ(hidden.ExitCode, 5u);
}

TEST(Win32FileSystem, ScriptBytesFoldersCopiesAndErrorCodes) {
  Win32FileSystem files;
  const std::string folder = test::MakeTempFolder();
  const std::string nested = folder + "a\\b\\c\\";
  EXPECT_FALSE(files.DirectoryExists(nested));
  EXPECT_TRUE(files.CreateDirectories(nested));
  EXPECT_TRUE(files.DirectoryExists(nested));

  const std::string script = nested + "desc.bat";
  ASSERT_EQ(WriteScript(files, script,
                        ExtractionScript("C:\\Ovilar_Conserto\\", "C:\\Ovilar_Conserto\\a.rar")),
            0);
  EXPECT_EQ(test::ReadWholeFile(script).substr(0, 33), "@echo Descompactando execut\xE1vel\r\n");
  EXPECT_EQ(WriteScript(files, folder + "falta\\desc.bat", {"x"}), 3);  // missing folder

  EXPECT_TRUE(files.FileExists(script));
  EXPECT_FALSE(files.FileExists(nested));
  EXPECT_TRUE(files.DuplicateFile(script, nested + "copia.bat", false));
  EXPECT_FALSE(files.DuplicateFile(script, nested + "copia.bat", false));
  EXPECT_TRUE(files.DuplicateFile(script, nested + "copia.bat", true));
  EXPECT_TRUE(files.RemoveFile(script));
  EXPECT_FALSE(files.FileExists(script));
  EXPECT_EQ(files.TimestampText().size(), 15u);
}

// What the installer checks against the vendor's manifest: a whole small file, and the digest of
// a file larger than one read block, equal to the digest of its bytes.
TEST(Win32FileSystem, ReadsAndHashesWholeFilesOnly) {
  Win32FileSystem files;
  const std::string folder = test::MakeTempFolder() + "pasta \u00e7\\";
  ASSERT_TRUE(files.CreateDirectories(folder));
  std::string bytes(600 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  const std::string path = folder + "RAR.exe";
  ASSERT_EQ(files.WriteFile(path, bytes), 0);

  EXPECT_EQ(files.ReadFile(path, bytes.size()), bytes);
  EXPECT_FALSE(files.ReadFile(path, bytes.size() - 1));  // larger than allowed: not read
  EXPECT_FALSE(files.ReadFile(folder + "falta.txt", 100));
  EXPECT_EQ(files.Sha256OfFile(path), crypto::Sha256Of(bytes));
  EXPECT_FALSE(files.Sha256OfFile(folder + "falta.exe"));
  ASSERT_EQ(files.WriteFile(path, ""), 0);
  EXPECT_EQ(files.Sha256OfFile(path), crypto::Sha256Of(""));
}

// A file rewritten with the same bytes and its old write time put back (as an unpacker does with
// the archived time) still counts as written; an untouched one does not.
TEST(Win32FileSystem, MarksTellWhichFilesWereWritten) {
  Win32FileSystem files;
  const std::string folder = test::MakeTempFolder();
  test::WriteWholeFile(folder + "Ovilar.exe", "MZ program");
  files.CreateDirectories(folder + "sub\\");
  test::WriteWholeFile(folder + "sub\\teamviewer.exe", "MZ tv");
  const FileMarks before = files.MarkFiles(folder);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(files.MarkFiles(folder), before);

  FILETIME written{};
  {
    HANDLE file = CreateFileW(Widen(folder + "Ovilar.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  }
  Sleep(50);
  test::WriteWholeFile(folder + "Ovilar.exe", "MZ program");
  HANDLE file = CreateFileW(Widen(folder + "Ovilar.exe").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  const FileMarks after = files.MarkFiles(folder);
  EXPECT_NE(after.at(folder + "Ovilar.exe"), before.at(folder + "Ovilar.exe"));
  EXPECT_EQ(after.at(folder + "sub\\teamviewer.exe"), before.at(folder + "sub\\teamviewer.exe"));
}

TEST(Win32FileSystem, ProbeWriteTellsAFileInUseAndLeavesNothing) {
  Win32FileSystem files;
  const std::string folder = test::MakeTempFolder();
  EXPECT_EQ(files.ProbeWrite(folder + "novo.rar.part"), WriteProblem::None);
  EXPECT_FALSE(files.FileExists(folder + "novo.rar.part"));
  test::WriteWholeFile(folder + "usado.rar.part", "x");
  HANDLE held = CreateFileW(Widen(folder + "usado.rar.part").c_str(), GENERIC_READ | GENERIC_WRITE,
                            0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files.ProbeWrite(folder + "usado.rar.part"), WriteProblem::InUse);
  CloseHandle(held);
  EXPECT_EQ(files.ProbeWrite(folder + "usado.rar.part"), WriteProblem::None);
  EXPECT_EQ(test::ReadWholeFile(folder + "usado.rar.part"), "x");
}

TEST(Win32IniWriter, SetsOneKeyAndKeepsTheRest) {
  const std::string folder = test::MakeTempFolder();
  const std::string ini = folder + "ConfRede.ini";
  test::WriteWholeFile(
      ini, "[Outra]\r\nchave=valor\r\n[Acesso]\r\nBancoDeDados=antigo\r\nUsuario=sysdba\r\n");
  Win32IniWriter writer;
  EXPECT_EQ(
      writer.WriteString(ini, "Acesso", "BancoDeDados", "C:\\Ovilar_Conserto\\DBOVILAR_KOVRA.FDB"),
      "");
  EXPECT_EQ(test::ReadWholeFile(ini),
            "[Outra]\r\nchave=valor\r\n[Acesso]\r\nBancoDeDados=C:\\Ovilar_Conserto\\DBOVILAR_"
            "KOVRA.FDB\r\n"
            "Usuario=sysdba\r\n");

  const std::string fresh = folder + "Novo.ini";
  EXPECT_EQ(writer.WriteString(fresh, "Acesso", "BancoDeDados", "X"), "");
  EXPECT_NE(test::ReadWholeFile(fresh).find("[Acesso]\r\nBancoDeDados=X"), std::string::npos);

  const std::string unwritable = folder + "falta\\ConfRede.ini";
  EXPECT_EQ(writer.WriteString(unwritable, "Acesso", "BancoDeDados", "X"),
            "Unable to write to " + unwritable);
}

TEST(Win32SystemInfo, WindowsFolderAndSystemDriveGiveTheDrive) {
  Win32SystemInfo system;
  const std::string windows = system.WindowsDirectory();
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(windows.substr(1, 2), ":\\");
  EXPECT_EQ(system.SystemDriveValue().size(), 2u);
  EXPECT_EQ(WindowsDriveLetter(system), windows[0]);
  EXPECT_FALSE(system.ShellDesktopFolder().empty());
  EXPECT_FALSE(system.CommonDesktopFolder().empty());
  EXPECT_NE(system.CommonDesktopFolder(), system.ShellDesktopFolder());
}

// A second installer finds the first one's mutex; once the first has ended a new one may run.
TEST(SingleInstance, SecondCopyIsToldAndTheNameIsFreeAfterwards) {
  const std::wstring name = L"Local\\" + Widen(test::UniqueName("OvInstalador"));
  {
    SingleInstance first(name);
    EXPECT_TRUE(first.Acquired());
    SingleInstance second(name);
    EXPECT_FALSE(second.Acquired());
  }
  SingleInstance later(name);
  EXPECT_TRUE(later.Acquired());
}

// A DLL planted beside the program (a download folder) is not loaded by name once the search is
// restricted; the system's own DLLs still are.
TEST(RestrictDllSearchToSystem, PlantedDllBesideTheProgramIsNotLoaded) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring planted = self;
  planted = planted.substr(0, planted.find_last_of(L'\\') + 1) + L"ovplantada.dll";
  wchar_t system_dll[MAX_PATH];
  GetSystemDirectoryW(system_dll, MAX_PATH);
  ASSERT_TRUE(
      CopyFileW((std::wstring(system_dll) + L"\\msacm32.dll").c_str(), planted.c_str(), FALSE));
  HMODULE before = LoadLibraryW(L"ovplantada.dll");
  EXPECT_NE(before, nullptr) << "without the restriction the planted copy loads";
  if (before) FreeLibrary(before);
  ASSERT_TRUE(RestrictDllSearchToSystem());
  HMODULE after = LoadLibraryW(L"ovplantada.dll");
  EXPECT_EQ(after, nullptr);
  if (after) FreeLibrary(after);
  HMODULE system_one = LoadLibraryW(L"version.dll");
  EXPECT_NE(system_one, nullptr);
  if (system_one) FreeLibrary(system_one);
  DeleteFileW(planted.c_str());
}

}  // namespace
}  // namespace ov

#endif
