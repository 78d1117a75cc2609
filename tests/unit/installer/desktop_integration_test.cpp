#include <gtest/gtest.h>

#include "installer/desktop_integration.h"
#include "support/fake_platform.h"

namespace ov {
namespace {

TEST(WindowsVersionCode, ByPlatformThenMajorVersion) {
  struct Case {
    OsVersion Version;
    int Code;
  } cases[] = {
      {{1, 4, 10}, 1}, {{1, 9, 0}, 1},                   // 95/98/ME
      {{2, 3, 51}, 4}, {{2, 4, 0}, 4},                   // NT 3.x, 4.0
      {{2, 5, 0}, 2},  {{2, 5, 1}, 2},  {{2, 5, 2}, 2},  // 2000, XP, 2003
      {{2, 6, 0}, 3},  {{2, 6, 1}, 3},  {{2, 6, 3}, 3},  // Vista to 8.1
      {{2, 10, 0}, 2}, {{2, 0, 0}, 2},  {{2, 7, 0}, 2},  // 10/11 and the rest
      {{0, 6, 1}, 0},  {{3, 10, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsVersionCode(c.Version), c.Code)
        << c.Version.PlatformId << " " << c.Version.MajorVersion << "." << c.Version.MinorVersion;
  }
}

TEST(AddFirewallPort, MethodFollowsTheVersionCode) {
  for (int code : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(code);
    test::FakeFirewall firewall;
    test::FakeShellRunner shell;
    shell.OnHidden = [](const std::string& parameters) {
      return parameters.find("delete rule") != std::string::npos ? 1u : 0u;  // none to delete
    };
    const FirewallResult result =
        AddFirewallPort(firewall, shell, "Firebird", 3050, code, FirewallScope::LocalSubnet, {});
    EXPECT_EQ(result.State, code == 2 || code == 3 ? FirewallResult::Status::Added
                                                   : FirewallResult::Status::Skipped);
    EXPECT_EQ(firewall.Ports.size(), code == 2 ? 1u : 0u);
    EXPECT_EQ(shell.Hidden.size(), code == 3 ? 2u : 0u);
    if (code == 2) {
      EXPECT_EQ(firewall.Ports[0].Name, "Firebird");
      EXPECT_EQ(firewall.Ports[0].Number, 3050);
      EXPECT_EQ(firewall.Ports[0].Scope, FirewallScope::LocalSubnet);
    }
    if (code == 3) {
      EXPECT_EQ(shell.Hidden[0].first, "netsh.exe");
      EXPECT_EQ(shell.Hidden[0].second,
                "advfirewall firewall delete rule name = \"Firebird\" dir = in protocol = TCP "
                "localport = 3050");
      EXPECT_EQ(shell.Hidden[1].second,
                "advfirewall firewall add rule name = \"Firebird\" dir = in action = allow "
                "protocol = TCP localport = 3050 remoteip = localsubnet");
    }
  }
}

TEST(AddFirewallPort, NetshScopeExistingRuleAndFailures) {
  struct Case {
    const char* Name;
    FirewallScope Scope;
    std::uint32_t DeleteExit, AddExit;
    bool Unstartable;
    FirewallResult::Status State;
    std::size_t Calls;
    std::string Error;
  } cases[] = {
      {"open to every address", FirewallScope::Any, 1, 0, false, FirewallResult::Status::Added, 2,
       ""},
      {"rule of a rerun is replaced", FirewallScope::LocalSubnet, 0, 0, false,
       FirewallResult::Status::Added, 2, ""},
      {"netsh refuses", FirewallScope::LocalSubnet, 1, 1, false, FirewallResult::Status::Failed, 2,
       "netsh.exe terminou com o c\u00f3digo 1"},
      {"no netsh", FirewallScope::LocalSubnet, 1, 0, true, FirewallResult::Status::Failed, 0,
       "netsh.exe n\u00e3o p\u00f4de ser iniciado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::FakeFirewall firewall;
    test::FakeShellRunner shell;
    if (c.Unstartable) shell.Unstartable.insert("netsh.exe");
    shell.OnHidden = [&c](const std::string& parameters) {
      return parameters.find("delete rule") != std::string::npos ? c.DeleteExit : c.AddExit;
    };
    int pumps = 0;
    const FirewallResult result =
        AddFirewallPort(firewall, shell, "Firebird", 3050, 3, c.Scope, [&pumps] { ++pumps; });
    EXPECT_EQ(result.State, c.State);
    EXPECT_EQ(result.Error, c.Error);
    ASSERT_EQ(shell.Hidden.size(), c.Calls);
    EXPECT_EQ(pumps, static_cast<int>(c.Calls));  // the window lives while netsh runs
    if (c.Scope == FirewallScope::Any) {
      EXPECT_EQ(shell.Hidden[1].second,
                "advfirewall firewall add rule name = \"Firebird\" dir = in action = allow "
                "protocol = TCP localport = 3050");
    }
  }
}

TEST(AddFirewallPort, AutomationErrorAndExistingPort) {
  test::FakeFirewall firewall;
  test::FakeShellRunner shell;
  firewall.Error = "Add refused";
  FirewallResult result =
      AddFirewallPort(firewall, shell, "Firebird", 3050, 2, FirewallScope::LocalSubnet, {});
  EXPECT_EQ(result.State, FirewallResult::Status::Failed);
  EXPECT_EQ(result.Error, "Add refused");
  firewall.Error.clear();
  AddFirewallPort(firewall, shell, "Firebird", 3050, 2, FirewallScope::LocalSubnet, {});
  result = AddFirewallPort(firewall, shell, "Firebird", 3050, 2, FirewallScope::LocalSubnet, {});
  EXPECT_EQ(result.State, FirewallResult::Status::AlreadyOpen);
  EXPECT_EQ(firewall.Ports.size(), 1u);
}

struct ShortcutMachine {
  test::FakeShortcutMaker shortcuts;
  test::FakeRegistry registry;
  test::FakeSystemInfo system;
  test::FakeFileSystem files;
  ShortcutServices Services() { return {shortcuts, registry, system, files}; }
};

TEST(CreateDesktopShortcut, LinkGoesOnTheAllUsersDesktopAndReplacesTheUsersCopy) {
  ShortcutMachine m;
  m.registry.At(RegistryRoot::CurrentUser, std::string(kExplorerKeyPath) + "\\Shell Folders")
      .Values["Desktop"] = "C:\\Users\\admin\\\u00c1rea de Trabalho";
  m.files.Put("C:\\Users\\admin\\\u00c1rea de Trabalho\\teamviewer.exe.lnk", "earlier run");
  m.files.Put("C:\\Users\\admin\\\u00c1rea de Trabalho\\outro.lnk", "someone else's");
  CreateDesktopShortcut(m.Services(), "C:\\Ovilar_Conserto\\teamviewer.exe", "",
                        "C:\\Ovilar_Conserto\\", "teamviewer.exe");
  ASSERT_EQ(m.shortcuts.Links.size(), 1u);
  EXPECT_EQ(m.shortcuts.Links[0].Path, "C:\\Users\\Public\\Desktop\\teamviewer.exe.lnk");
  EXPECT_EQ(m.shortcuts.Links[0].Target, "C:\\Ovilar_Conserto\\teamviewer.exe");
  EXPECT_EQ(m.shortcuts.Links[0].Arguments, "");
  EXPECT_EQ(m.shortcuts.Links[0].WorkingDir, "C:\\Ovilar_Conserto\\");
  EXPECT_FALSE(m.files.FileExists("C:\\Users\\admin\\\u00c1rea de Trabalho\\teamviewer.exe.lnk"));
  EXPECT_TRUE(m.files.FileExists("C:\\Users\\admin\\\u00c1rea de Trabalho\\outro.lnk"));
}

TEST(CreateDesktopShortcut, WithoutTheAllUsersDesktopTheUsersDesktopIsUsed) {
  struct Case {
    const char* Name;
    std::string Common;
    ShortcutResult CommonResult;
  } cases[] = {
      {"unknown", "", {}},
      {"not writable", "C:\\Users\\Public\\Desktop", {ShortcutResult::Status::SaveFailed, "no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ShortcutMachine m;
    m.system.CommonDesktop = c.Common;
    m.registry.At(RegistryRoot::CurrentUser, std::string(kExplorerKeyPath) + "\\Shell Folders")
        .Values["Desktop"] = "C:\\Users\\ana\\Desktop";
    if (!c.Common.empty()) m.shortcuts.Result = c.CommonResult;
    CreateDesktopShortcut(m.Services(), "C:\\O\\Ovilar.exe", "", "C:\\O\\", "Ovilar.exe");
    ASSERT_FALSE(m.shortcuts.Links.empty());
    EXPECT_EQ(m.shortcuts.Links.back().Path, "C:\\Users\\ana\\Desktop\\Ovilar.exe.lnk");
    EXPECT_EQ(m.registry.EnsuredKeys, std::vector<std::string>{kExplorerKeyPath});
  }
}

// Without the old "Shell Folders" copy the link must still land on the desktop, not in C:\.
TEST(CreateDesktopShortcut, MissingOrNonStringDesktopValueUsesTheShellDesktop) {
  for (bool non_string : {false, true}) {
    ShortcutMachine m;
    m.system.CommonDesktop.clear();
    if (non_string) {
      m.registry.At(RegistryRoot::CurrentUser, std::string(kExplorerKeyPath) + "\\Shell Folders")
          .Values["Desktop"] = std::nullopt;
    }
    m.system.Desktop = "C:\\Users\\ana\\Desktop";
    CreateDesktopShortcut(m.Services(), "C:\\O\\Ovilar.exe", "", "C:\\O\\", "Ovilar.exe");
    ASSERT_EQ(m.shortcuts.Links.size(), 1u);
    EXPECT_EQ(m.shortcuts.Links[0].Path, "C:\\Users\\ana\\Desktop\\Ovilar.exe.lnk");
  }
}

}  // namespace
}  // namespace ov
