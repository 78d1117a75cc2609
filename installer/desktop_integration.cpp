/*
 * Classifies the Windows version into a numeric code, opens the database port by the method that
 * code names, and saves a desktop shortcut. AddFirewallPort uses the same numbering as
 * WindowsVersionCode, and acts on codes 2 and 3 only. Code 2 goes through the Firewall object, and
 * code 3 runs netsh.exe hidden, deleting any earlier rule before adding it. The shortcut is saved
 * on the all-users desktop when possible, otherwise on the current user's desktop as read from the
 * registry or the shell.
 */
#include "installer/desktop_integration.h"

namespace ov {

// PlatformId 1 gives 1, and anything other than 1 or 2 gives 0. Under 2, majors 3 and 4 give 4, 6
// gives 3, and every other major, such as 5 or 10, gives 2.
int WindowsVersionCode(const OsVersion& version) {
  if (version.PlatformId == 1) return 1;
  if (version.PlatformId != 2) return 0;
  switch (version.MajorVersion) {
    case 3:
    case 4:
      return 4;
    case 6:
      return 3;
    default:
      return 2;
  }
}

std::string NetshFirewallParameters(const std::string& name, int port, FirewallScope scope) {
  return "advfirewall firewall add rule name = \"" + name +
         "\" dir = in action = allow protocol = TCP localport = " + std::to_string(port) +
         (scope == FirewallScope::LocalSubnet ? " remoteip = localsubnet" : "");
}

std::string NetshDeleteRuleParameters(const std::string& name, int port) {
  return "advfirewall firewall delete rule name = \"" + name +
         "\" dir = in protocol = TCP localport = " + std::to_string(port);
}

namespace {

FirewallResult AddByNetsh(ShellRunner& shell, const std::string& name, int port,
                          FirewallScope scope, const std::function<void()>& pump) {
  // Its exit code only says whether there was a rule to delete.
  shell.RunHiddenAndWait("netsh.exe", NetshDeleteRuleParameters(name, port), pump);
  const RunResult added =
      shell.RunHiddenAndWait("netsh.exe", NetshFirewallParameters(name, port, scope), pump);
  // Only a netsh that could not start, or that ended with a nonzero code, is a failure; any other
  // state returns the default FirewallResult.
  if (added.State == RunResult::Status::NotStarted)
    return {FirewallResult::Status::Failed, "netsh.exe n\u00e3o p\u00f4de ser iniciado"};
  if (added.State == RunResult::Status::Ended && added.ExitCode != 0) {
    return {FirewallResult::Status::Failed,
            "netsh.exe terminou com o c\u00f3digo " + std::to_string(added.ExitCode)};
  }
  return {};
}

}  // namespace

FirewallResult AddFirewallPort(Firewall& firewall, ShellRunner& shell, const std::string& name,
                               int port, int code, FirewallScope scope,
                               const std::function<void()>& pump) {
  if (code == 2) return firewall.OpenPort(name, port, scope);
  if (code == 3) return AddByNetsh(shell, name, port, scope, pump);
  // Codes 0, 1 and 4 open nothing and report Skipped with an empty detail.
  return {FirewallResult::Status::Skipped, ""};
}

std::string DesktopFolder(RegistryReader& registry, const SystemInfo& system) {
  // The key is ensured before the read, which uses the 32-bit registry view.
  registry.EnsureKey(RegistryRoot::CurrentUser, kExplorerKeyPath);
  const RegistryString desktop = registry.ReadString(
      RegistryRoot::CurrentUser, std::string(kExplorerKeyPath) + "\\Shell Folders", "Desktop",
      RegistryView::View32);
  // An empty value counts as missing, like a failed read.
  if (desktop.State == RegistryString::Status::Ok && !desktop.Value.empty()) return desktop.Value;
  // Newer Windows may not keep the old "Shell Folders" copy; the shell always knows.
  return system.ShellDesktopFolder();
}

ShortcutResult CreateDesktopShortcut(const ShortcutServices& services, const std::string& target,
                                     const std::string& arguments, const std::string& working_dir,
                                     const std::string& link_name) {
  const std::string file_name = "\\" + link_name + ".lnk";
  const std::string user_link = DesktopFolder(services.Registry, services.System) + file_name;
  const std::string common = services.System.CommonDesktopFolder();
  // With no all-users desktop known, only the user's desktop is tried.
  if (!common.empty()) {
    const ShortcutResult saved =
        services.Shortcuts.SaveLink(common + file_name, target, arguments, working_dir);
    if (saved.State == ShortcutResult::Status::Saved) {
      // When both paths are the same, the link just saved is not deleted.
      if (common + file_name != user_link && services.Files.FileExists(user_link))
        services.Files.RemoveFile(user_link);
      return saved;
    }
    // ObjectFailed is returned as it is; any other failure falls back to the current user's
    // desktop.
    if (saved.State == ShortcutResult::Status::ObjectFailed) return saved;
  }
  return services.Shortcuts.SaveLink(user_link, target, arguments, working_dir);
}

}  // namespace ov
