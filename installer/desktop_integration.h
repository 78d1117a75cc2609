#pragma once
// Windows version classification, the firewall rule for the database port and desktop shortcuts.

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/firewall.h"
#include "platform/registry_reader.h"
#include "platform/shell_runner.h"
#include "platform/shortcut_maker.h"
#include "platform/system_info.h"

namespace ov {

// 1 = 9x family, 4 = NT 3/4, 2 = 2000/XP/2003 and 10/11, 3 = Vista to 8.1, 0 = unknown.
int WindowsVersionCode(const OsVersion& version);

// `advfirewall firewall add rule name = "<name>" dir = in action = allow protocol = TCP localport =
// <port>`, followed by ` remoteip = localsubnet` for the local-subnet scope.
std::string NetshFirewallParameters(const std::string& name, int port, FirewallScope scope);
// `advfirewall firewall delete rule name = "<name>" dir = in protocol = TCP localport = <port>`:
// removes the rule an earlier run added (and nothing else).
std::string NetshDeleteRuleParameters(const std::string& name, int port);

// Opens a TCP port by the method the version code selects: 2 automation objects, 3 netsh.exe
// (hidden, waited for while `pump` keeps the window alive), anything else nothing (Skipped).
// A rerun adds no second rule: the automation objects keep an existing open port of that name
// (AlreadyOpen); netsh first deletes the rule of that name for that port, then adds it anew.
FirewallResult AddFirewallPort(Firewall& firewall, ShellRunner& shell, const std::string& name,
                               int port, int code, FirewallScope scope,
                               const std::function<void()>& pump);

inline constexpr const char* kExplorerKeyPath =
    "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";

// The current user's desktop folder: "Shell Folders\Desktop" under the Explorer key (the key is
// created when missing), else the shell's own desktop folder.
std::string DesktopFolder(RegistryReader& registry, const SystemInfo& system);

// What the shortcut operation works with.
struct ShortcutServices {
  ShortcutMaker& Shortcuts;
  RegistryReader& Registry;
  const SystemInfo& System;
  FileSystem& Files;
};

// Saves link_name + ".lnk" pointing at `target` on the all-users desktop, where every user of
// the computer finds it (the installer runs elevated, possibly as another user than the one who
// will use the program); a copy of the same name on the current user's desktop is removed so
// the desktop shows it once. Falls back to the current user's desktop when the all-users one is
// unknown or the link cannot be saved there. A rerun replaces the link.
ShortcutResult CreateDesktopShortcut(const ShortcutServices& services, const std::string& target,
                                     const std::string& arguments, const std::string& working_dir,
                                     const std::string& link_name);

}  // namespace ov
