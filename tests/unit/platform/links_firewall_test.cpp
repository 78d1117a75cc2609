/*
 * Tests Windows shell links and the firewall rule through real COM and shell calls. Links saved by
 * Win32ShortcutMaker are read back through the ShellLink object, and CreateDesktopShortcut is
 * checked for where it puts the link. The firewall tests relaunch a copy of this test program
 * under a unique name, with a per-executable Wine registry key that sets the Windows version it
 * sees. The copy finds OV_FIREWALL_PROBE set, runs AddFirewallPort through recording wrappers from
 * a global gtest environment, writes a key=value report and exits before any test. The parent then
 * reads that report.
 */
#ifdef _WIN32

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "installer/desktop_integration.h"
#include "net/unicode.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_firewall.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_registry_reader.h"
#include "platform/win32/win32_shell_runner.h"
#include "platform/win32/win32_shortcut_maker.h"
#include "platform/win32/win32_system_info.h"
#include "unit/platform/wine_helpers.h"

namespace ov {
namespace {

// COM in a single-threaded apartment for the test's thread, as the program entry sets it up.
class ComApartment : public ::testing::Test {
 protected:
  // Every ShellLinks test gets a balanced CoInitializeEx and CoUninitialize; the result of the
  // init call is not checked.
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() override { CoUninitialize(); }
};

struct LinkFields {
  std::string Path, Arguments, WorkingDir;
};

// Any failure to create the link object, get IPersistFile or load the file returns empty fields,
// so the comparisons fail instead of the test crashing.
LinkFields ReadLink(const std::string& link_path) {
  win32::ComPtr<IShellLinkW> link;
  win32::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.OutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())) ||
      FAILED(file->Load(Widen(link_path).c_str(), STGM_READ))) {
    return {};
  }
  // buffer[0] is cleared before each getter, so a getter that writes nothing gives an empty
  // string, not the previous field.
  wchar_t buffer[MAX_PATH * 2] = {};
  LinkFields fields;
  // SLGP_RAWPATH returns the path as stored, without expanding environment variables.
  link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
  fields.Path = Narrow(buffer);
  buffer[0] = 0;
  link->GetArguments(buffer, MAX_PATH * 2);
  fields.Arguments = Narrow(buffer);
  buffer[0] = 0;
  link->GetWorkingDirectory(buffer, MAX_PATH * 2);
  fields.WorkingDir = Narrow(buffer);
  return fields;
}

using ShellLinks = ComApartment;

TEST_F(ShellLinks, SavedLinkReadsBackWithPathArgumentsAndFolder) {
  const std::string folder = test::MakeTempFolder();
  test::WriteWholeFile(folder + "Ovilar.exe", "MZ");
  Win32ShortcutMaker maker;
  const ShortcutResult result =
      maker.SaveLink(folder + "Ovilar.exe.lnk", folder + "Ovilar.exe", "/banco", folder);
  ASSERT_EQ(result.State, ShortcutResult::Status::Saved) << result.Error;
  const LinkFields fields = ReadLink(folder + "Ovilar.exe.lnk");
  EXPECT_EQ(fields.Path, folder + "Ovilar.exe");
  EXPECT_EQ(fields.Arguments, "/banco");
  EXPECT_EQ(fields.WorkingDir, folder);
}

// The installer runs elevated: the link goes where every user of the computer sees it, and a
// copy an earlier version left on the current user's desktop goes away.
TEST_F(ShellLinks, DesktopShortcutLandsOnTheAllUsersDesktop) {
  const std::string folder = test::MakeTempFolder();
  const std::string name = test::UniqueName("teamviewer") + ".exe";
  test::WriteWholeFile(folder + name, "MZ");
  Win32ShortcutMaker maker;
  Win32RegistryReader registry;
  Win32SystemInfo system;
  Win32FileSystem files;
  // The current user's desktop, where a link from an earlier run may be left.
  const std::string user_desktop = DesktopFolder(registry, system);
  const std::string common = system.CommonDesktopFolder();
  ASSERT_FALSE(common.empty());
  // The all-users desktop is created here, since the shortcut is saved into it.
  files.CreateDirectories(common + "\\");
  // A stale file with the same link name; its content does not matter, only that it gets removed.
  test::WriteWholeFile(user_desktop + "\\" + name + ".lnk", "earlier run");
  const ShortcutServices services{maker, registry, system, files};
  EXPECT_EQ(CreateDesktopShortcut(services, folder + name, "", folder, name).State,
            ShortcutResult::Status::Saved);
  const std::string link = common + "\\" + name + ".lnk";
  EXPECT_EQ(ReadLink(link).Path, folder + name);
  EXPECT_FALSE(files.FileExists(user_desktop + "\\" + name + ".lnk"));
  // The all-users desktop lies outside the temp folder, so the link is deleted by hand.
  DeleteFileW(Widen(link).c_str());
}

// Records what the installer asked of the real firewall and shell, passing every call on.
class RecordingFirewall : public Firewall {
 public:
  // Counts each OpenPort call and passes it on to the real Win32Firewall.
  FirewallResult OpenPort(const std::string& name, int port, FirewallScope scope) override {
    ++calls;
    return real.OpenPort(name, port, scope);
  }
  Win32Firewall real;
  int calls = 0;
};

class RecordingShell : public ShellRunner {
 public:
  RunResult RunAndWait(const std::string& f, const std::string& d,
                       const std::function<void()>& p) override {
    // Visible runs are passed on without being recorded.
    return real.RunAndWait(f, d, p);
  }
  RunResult RunHiddenAndWait(const std::string& file, const std::string& parameters,
                             const std::function<void()>& pump) override {
    const RunResult run = real.RunHiddenAndWait(file, parameters, pump);
    // started keeps only the last hidden run's outcome, while command collects every run as "file
    // parameters;", so two netsh calls appear joined in order.
    started = run.State == RunResult::Status::Ended;
    command += file + " " + parameters + ";";
    return run;
  }
  Win32ShellRunner real;
  std::string command;
  bool started = false;
};

// In a copy of this program whose Windows version Wine is told to report (OV_FIREWALL_PROBE
// names the report file): adds the port as the installer does, writes what happened and exits
// before any test runs.
void RunFirewallProbe(const char* report) {
  // The probe runs before any fixture, so it sets up COM itself.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  RecordingFirewall firewall;
  RecordingShell shell;
  const OsVersion version = Win32SystemInfo().Version();
  // The code that AddFirewallPort uses to choose its method; the tests expect 2 for version 10.0
  // and 3 for 6.1.
  const int code = WindowsVersionCode(version);
  const FirewallResult result =
      AddFirewallPort(firewall, shell, "Firebird", 3050, code, FirewallScope::LocalSubnet, nullptr);
  const std::string error = result.Error;
  // Each value sits on its own line ending in a newline, so the tests can match runs of lines as
  // exact substrings.
  test::WriteWholeFile(
      report, "version=" + std::to_string(version.MajorVersion) + "." +
                  std::to_string(version.MinorVersion) + "\ncode=" + std::to_string(code) +
                  "\nautomation=" + std::to_string(firewall.calls) + "\nerror=" + error +
                  "\nnetsh=" + shell.command + "\nstarted=" + (shell.started ? "1" : "0") + "\n");
  CoUninitialize();
}

class FirewallProbeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Only the relaunched copy has this variable; std::exit(0) keeps the copy from running the
    // tests itself.
    if (const char* report = std::getenv("OV_FIREWALL_PROBE")) {
      RunFirewallProbe(report);
      std::exit(0);
    }
  }
};
// Registering at static initialization puts the environment in place before RUN_ALL_TESTS; gtest
// takes ownership of it.
[[maybe_unused]] ::testing::Environment* const kFirewallProbe =
    ::testing::AddGlobalTestEnvironment(new FirewallProbeEnvironment);

// Copies this test program under a unique name, makes Wine report `wine_version` to it, runs the
// probe in it and returns the probe's report.
std::string ProbeUnder(const std::string& wine_version) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string folder = test::MakeTempFolder();
  const std::string exe_name = test::UniqueName("ovprobe") + ".exe";
  const std::string exe = folder + exe_name;
  // The copy needs its own name because Wine's AppDefaults key matches the executable name, so
  // only the copy sees the changed version. "copy failed" makes every report search fail and show
  // why.
  if (!CopyFileW(self, Widen(exe).c_str(), FALSE)) return "copy failed";
  const std::string key = "HKCU\\Software\\Wine\\AppDefaults\\" + exe_name;
  test::RunCommand("reg add \"" + key + "\" /v Version /d " + wine_version + " /f");
  const std::string report = folder + "report.txt";
  // The second argument sets OV_FIREWALL_PROBE for the child, pointing it at the report path.
  test::RunCommand("\"" + exe + "\"", "OV_FIREWALL_PROBE=" + report);
  // The key and the copy are removed; the report is read after both.
  test::RunCommand("reg delete \"" + key + "\" /f");
  DeleteFileW(Widen(exe).c_str());
  return test::ReadWholeFile(report);
}

TEST(FirewallByVersion, WindowsTenUsesTheAutomationObjects) {
  const std::string report = ProbeUnder("win10");
  EXPECT_NE(report.find("version=10.0\n"), std::string::npos) << report;
  // On version 10.0 the automation firewall is called once, with no error and no netsh command.
  EXPECT_NE(report.find("code=2\nautomation=1\nerror=\nnetsh=\n"), std::string::npos) << report;
}

TEST(FirewallByVersion, WindowsSevenRunsNetsh) {
  const std::string report = ProbeUnder("win7");
  EXPECT_NE(report.find("version=6.1\n"), std::string::npos) << report;
  // On version 6.1 the automation object is not called. netsh first deletes any rule with the same
  // name, then adds the rule limited to the local subnet, and started=1 means the last hidden run
  // ended.
  EXPECT_NE(report.find("code=3\nautomation=0\nerror=\n"
                        "netsh=netsh.exe advfirewall firewall delete rule name = \"Firebird\" dir "
                        "= in protocol = TCP localport = 3050;netsh.exe advfirewall firewall add "
                        "rule name = \"Firebird\" dir = in action = allow protocol = TCP localport "
                        "= 3050 remoteip = localsubnet;\nstarted=1\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace ov

#endif
