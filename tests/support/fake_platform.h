#pragma once
// In-memory stand-ins for the platform services, recording what the installer asks of them.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform_services.h"

namespace ov::test {

// Files and folders keyed by their Windows path; folders are stored without trailing backslash.
class FakeFileSystem : public FileSystem {
 public:
  bool FileExists(const std::string& path) const override;
  bool DirectoryExists(const std::string& path) const override;
  bool CreateDirectories(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool DuplicateFile(const std::string& from, const std::string& to, bool overwrite) override;
  int WriteFile(const std::string& path, const std::string& bytes) override;
  std::optional<std::string> ReadFile(const std::string& path,
                                      std::size_t max_bytes) const override;
  std::optional<crypto::Sha256Digest> Sha256OfFile(const std::string& path) const override;
  std::string TimestampText() const override { return Timestamp; }
  FileMarks MarkFiles(const std::string& folder) const override;
  WriteProblem ProbeWrite(const std::string& path) const override;

  // Puts a file in place, creating its folder.
  void Put(const std::string& path, const std::string& bytes);
  std::string Content(const std::string& path) const;

  std::map<std::string, std::string> Files;
  std::set<std::string> Folders;
  std::map<std::string, int> WriteErrors;  // path -> I/O error code returned by WriteFile
  std::set<std::string> UncopyablePaths;   // copies to these fail
  std::string Timestamp = "20261210-031500";
  std::map<std::string, int> Writes;             // path -> how often it was written
  std::map<std::string, WriteProblem> Problems;  // folder or path -> what ProbeWrite finds
};

class FakeRegistry : public RegistryReader {
 public:
  struct Key {
    std::vector<std::string> SubKeys;                          // in listing order
    std::map<std::string, std::optional<std::string>> Values;  // nullopt: a non-string value
  };
  std::optional<std::vector<std::string>> SubKeyNames(RegistryRoot root, const std::string& path,
                                                      RegistryView view) const override;
  RegistryString ReadString(RegistryRoot root, const std::string& path, const std::string& name,
                            RegistryView view) const override;
  bool EnsureKey(RegistryRoot root, const std::string& path) override;

  Key& At(RegistryRoot root, const std::string& path, RegistryView view = RegistryView::View32);
  // Adds a sub-key of the Uninstall key with the two values (nullopt: stored as a non-string).
  void AddUninstallEntry(const std::string& name, std::optional<std::string> display,
                         std::optional<std::string> uninstall,
                         RegistryView view = RegistryView::View32);

  std::vector<std::string> EnsuredKeys;

 private:
  static std::string Id(RegistryRoot root, const std::string& path, RegistryView view);
  std::map<std::string, Key> keys_;
};

class FakeServiceList : public ServiceList {
 public:
  std::optional<std::vector<std::string>> ServiceNames(const std::string& machine,
                                                       std::uint32_t state,
                                                       std::uint32_t type) const override;
  std::optional<std::vector<std::string>> Names = std::vector<std::string>{};
  struct Call {
    std::string Machine;
    std::uint32_t State, Type;
  };
  mutable std::vector<Call> Calls;
};

class FakeShellRunner : public ShellRunner {
 public:
  struct Run {
    std::string File, WorkingDir;
  };
  RunResult RunAndWait(const std::string& file, const std::string& working_dir,
                       const std::function<void()>& pump) override;
  RunResult RunHiddenAndWait(const std::string& file, const std::string& parameters,
                             const std::function<void()>& pump) override;

  std::vector<Run> Runs;
  std::vector<std::pair<std::string, std::string>> Hidden;  // file, parameters
  // What the started program does; its result is the exit code (0 when not set).
  std::function<std::uint32_t(const std::string& file)> OnRun;
  // What a hidden program answers to its parameters (exit 0 when not set).
  std::function<std::uint32_t(const std::string& parameters)> OnHidden;
  std::set<std::string> Unstartable;  // files the shell cannot start
};

class FakeShortcutMaker : public ShortcutMaker {
 public:
  struct Link {
    std::string Path, Target, Arguments, WorkingDir;
  };
  ShortcutResult SaveLink(const std::string& link_path, const std::string& target,
                          const std::string& arguments, const std::string& working_dir) override;
  std::vector<Link> Links;
  ShortcutResult Result;  // returned for every call
};

class FakeFirewall : public Firewall {
 public:
  FirewallResult OpenPort(const std::string& name, int port, FirewallScope scope) override;
  struct Port {
    std::string Name;
    int Number;
    FirewallScope Scope;
  };
  std::vector<Port> Ports;
  std::string Error;
};

class FakeSystemInfo : public SystemInfo {
 public:
  std::string WindowsDirectory() const override { return Windows; }
  std::string SystemDriveValue() const override { return SystemDrive; }
  OsVersion Version() const override { return Os; }
  std::string ShellDesktopFolder() const override { return Desktop; }
  std::string CommonDesktopFolder() const override { return CommonDesktop; }
  std::string Windows = "C:\\Windows";
  std::string SystemDrive = "C:";
  OsVersion Os{2, 10, 0};
  std::string Desktop = "C:\\Users\\cliente\\Desktop";
  std::string CommonDesktop = "C:\\Users\\Public\\Desktop";
};

class FakeIniWriter : public IniWriter {
 public:
  struct Write {
    std::string File, Section, Key, Value;
  };
  std::string WriteString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) override;
  std::vector<Write> Writes;
  std::string Error;
};

// One of each fake, bundled as the installer takes them.
struct FakePlatform {
  FakeRegistry Registry;
  FakeServiceList Services;
  FakeShellRunner Shell;
  FakeShortcutMaker Shortcuts;
  FakeFirewall FirewallRules;
  FakeSystemInfo System;
  FakeIniWriter Ini;
  FakeFileSystem Files;
  PlatformServices Bundle() {
    return PlatformServices{Registry,      Services, Shell, Shortcuts,
                            FirewallRules, System,   Ini,   Files};
  }
};

}  // namespace ov::test
