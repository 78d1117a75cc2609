#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "installer/batch_script.h"
#include "installer/install_context.h"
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
  ASSERT_TRUE(runner.RunAndWait(script, folder, pump));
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
  ASSERT_TRUE(runner.RunAndWait(script, folder, nullptr));  // the shell keeps what it loads once
  const int handles = OwnHandleCount();
  ASSERT_GT(handles, 0) << "the handle table cannot be read";
  const std::uint64_t cpu_before = OwnCpuMs();
  const ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(runner.RunAndWait(script, folder, nullptr));
  const ULONGLONG waited = GetTickCount64() - started;
  const std::uint64_t cpu = OwnCpuMs() - cpu_before;
  ASSERT_GE(waited, 500u) << "the script ended too soon to tell a wait from a spin";
  EXPECT_LT(cpu, waited / 4) << "the runner used the processor while it waited";
  EXPECT_EQ(OwnHandleCount(), handles) << "a handle of the started process stayed open";
}

TEST(Win32ShellRunner, NothingStartedReturnsFalseAtOnce) {
  Win32ShellRunner runner;
  EXPECT_FALSE(runner.RunAndWait(test::MakeTempFolder() + "naoexiste.bat", "", nullptr));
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
}

}  // namespace
}  // namespace ov

#endif
