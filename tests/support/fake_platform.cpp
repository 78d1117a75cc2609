/*
 * Keeps files in a map keyed by backslash path and folders in a set. Every successful WriteFile,
 * DuplicateFile or Put bumps a per-path count, and MarkFiles reports that count as each file's
 * mark. Registry keys live in one map under an id built from root, view and upper-cased path, so
 * lookups ignore case. The other fakes record each call and return whatever the test set
 * beforehand.
 */
#include "support/fake_platform.h"

#include "crypto/sha256.h"

namespace ov::test {
namespace {

// Strips every trailing backslash, so "C:\A\" and "C:\A" name the same folder entry.
std::string WithoutTrailingBackslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string ParentFolder(const std::string& path) {
  const std::size_t last = path.find_last_of('\\');
  // A path without a backslash has no parent and yields empty; "C:\A\b.txt" yields "C:\A".
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

}  // namespace

bool FakeFileSystem::FileExists(const std::string& path) const { return Files.count(path) != 0; }

bool FakeFileSystem::DirectoryExists(const std::string& path) const {
  return Folders.count(WithoutTrailingBackslash(path)) != 0;
}

bool FakeFileSystem::CreateDirectories(const std::string& path) {
  std::string folder = WithoutTrailingBackslash(path);
  // Walks upward: "C:\A\B" inserts "C:\A\B", then "C:\A", and stops at "C:" because it ends with
  // ':', so the drive itself is never stored.
  while (!folder.empty() && folder.back() != ':') {
    Folders.insert(folder);
    folder = ParentFolder(folder);
  }
  return true;
}

bool FakeFileSystem::RemoveFile(const std::string& path) { return Files.erase(path) != 0; }

bool FakeFileSystem::DuplicateFile(const std::string& from, const std::string& to, bool overwrite) {
  // Files[from] cannot create an empty entry here because the source's existence was checked
  // first.
  if (!FileExists(from) || UncopyablePaths.count(to) || (!overwrite && FileExists(to)))
    return false;
  Files[to] = Files[from];
  ++Writes[to];
  return true;
}

int FakeFileSystem::WriteFile(const std::string& path, const std::string& bytes) {
  // Scripted errors come before the folder test, so they apply even where the folder exists, and
  // nothing is stored or counted.
  if (auto error = WriteErrors.find(path); error != WriteErrors.end()) return error->second;
  // Returns 3 when the parent folder is not in Folders, leaving Files untouched.
  if (!DirectoryExists(ParentFolder(path))) return 3;
  Files[path] = bytes;
  ++Writes[path];
  return 0;
}

// Unlike WriteFile, this ignores WriteErrors and creates the folder chain first, but it still
// counts as a write.
void FakeFileSystem::Put(const std::string& path, const std::string& bytes) {
  CreateDirectories(ParentFolder(path));
  Files[path] = bytes;
  ++Writes[path];
}

FileMarks FakeFileSystem::MarkFiles(const std::string& folder) const {
  FileMarks marks;
  for (const auto& [path, bytes] : Files) {
    // The match is a plain prefix, so "C:\A" also takes files under "C:\AB". A file placed
    // straight into Files gets the mark "0".
    if (path.rfind(folder, 0) != 0) continue;
    const auto count = Writes.find(path);
    marks[path] = std::to_string(count == Writes.end() ? 0 : count->second);
  }
  return marks;
}

WriteProblem FakeFileSystem::ProbeWrite(const std::string& path) const {
  // The first prefix in map order wins, so "C:\A" is tried before "C:\A\B".
  for (const auto& [where, problem] : Problems) {
    if (path.rfind(where, 0) == 0) return problem;
  }
  return WriteProblem::None;
}

std::optional<std::string> FakeFileSystem::ReadFile(const std::string& path,
                                                    std::size_t max_bytes) const {
  const auto file = Files.find(path);
  // A file larger than max_bytes reads as absent, just like a missing one.
  if (file == Files.end() || file->second.size() > max_bytes) return std::nullopt;
  return file->second;
}

std::optional<crypto::Sha256Digest> FakeFileSystem::Sha256OfFile(const std::string& path) const {
  const auto file = Files.find(path);
  if (file == Files.end()) return std::nullopt;
  return crypto::Sha256Of(file->second);
}

std::string FakeFileSystem::Content(const std::string& path) const {
  const auto it = Files.find(path);
  // A missing file and an empty file both give an empty string.
  return it == Files.end() ? std::string() : it->second;
}

std::string FakeRegistry::Id(RegistryRoot root, const std::string& path, RegistryView view) {
  // The id is the root number, then the view number, then '|' and the path with ASCII lower case
  // raised, as in "<root><view>|SOFTWARE\X".
  std::string id =
      std::to_string(static_cast<int>(root)) + std::to_string(static_cast<int>(view)) + "|";
  for (char c : path)
    id += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);  // keys ignore case
  return id;
}

FakeRegistry::Key& FakeRegistry::At(RegistryRoot root, const std::string& path, RegistryView view) {
  // operator[] creates an empty key on first use, so At doubles as creation.
  return keys_[Id(root, path, view)];
}

void FakeRegistry::AddUninstallEntry(const std::string& name, std::optional<std::string> display,
                                     std::optional<std::string> uninstall, RegistryView view) {
  const std::string parent = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  // Each call appends the name again, so adding the same entry twice lists it twice.
  At(RegistryRoot::LocalMachine, parent, view).SubKeys.push_back(name);
  Key& entry = At(RegistryRoot::LocalMachine, parent + "\\" + name, view);
  entry.Values["DisplayName"] = std::move(display);
  entry.Values["UninstallString"] = std::move(uninstall);
}

std::optional<std::vector<std::string>> FakeRegistry::SubKeyNames(RegistryRoot root,
                                                                  const std::string& path,
                                                                  RegistryView view) const {
  const auto it = keys_.find(Id(root, path, view));
  if (it == keys_.end()) return std::nullopt;
  return it->second.SubKeys;
}

RegistryString FakeRegistry::ReadString(RegistryRoot root, const std::string& path,
                                        const std::string& name, RegistryView view) const {
  const auto key = keys_.find(Id(root, path, view));
  if (key == keys_.end()) return {RegistryString::Status::KeyNotOpened, "", ""};
  const auto value = key->second.Values.find(name);
  if (value == key->second.Values.end()) return {RegistryString::Status::Missing, "", ""};
  // A stored nullopt reads as NotString with a message naming the value.
  if (!value->second)
    return {RegistryString::Status::NotString, "", "Invalid data type for '" + name + "'"};
  return {RegistryString::Status::Ok, *value->second, ""};
}

bool FakeRegistry::EnsureKey(RegistryRoot root, const std::string& path) {
  EnsuredKeys.push_back(path);
  // Creates the key only in the default View32 view.
  At(root, path);
  return true;
}

std::optional<std::vector<std::string>> FakeServiceList::ServiceNames(const std::string& machine,
                                                                      std::uint32_t state,
                                                                      std::uint32_t type) const {
  // Calls is mutable because the override is const.
  Calls.push_back({machine, state, type});
  return Names;
}

RunResult FakeShellRunner::RunAndWait(const std::string& file, const std::string& working_dir,
                                      const std::function<void()>& pump) {
  // An unstartable file returns a default RunResult and is not recorded in Runs.
  if (Unstartable.count(file)) return {};
  Runs.push_back({file, working_dir});
  // The pump runs exactly once, before the exit code is decided.
  if (pump) pump();  // the window gets its messages while the program runs
  return {RunResult::Status::Ended, OnRun ? OnRun(file) : 0u};
}

RunResult FakeShellRunner::RunHiddenAndWait(const std::string& file, const std::string& parameters,
                                            const std::function<void()>& pump) {
  if (Unstartable.count(file)) return {};
  Hidden.emplace_back(file, parameters);
  if (pump) pump();
  return {RunResult::Status::Ended, OnHidden ? OnHidden(parameters) : 0u};
}

ShortcutResult FakeShortcutMaker::SaveLink(const std::string& link_path, const std::string& target,
                                           const std::string& arguments,
                                           const std::string& working_dir) {
  Links.push_back({link_path, target, arguments, working_dir});
  return Result;
}

FirewallResult FakeFirewall::OpenPort(const std::string& name, int port, FirewallScope scope) {
  // A set Error fails every call. The same name and port gives AlreadyOpen without adding a second
  // entry, while the same name on another port is added.
  if (!Error.empty()) return {FirewallResult::Status::Failed, Error};
  for (const Port& open : Ports) {
    if (open.Name == name && open.Number == port) return {FirewallResult::Status::AlreadyOpen, ""};
  }
  Ports.push_back({name, port, scope});
  return {};
}

std::string FakeIniWriter::WriteString(const std::string& file, const std::string& section,
                                       const std::string& key, const std::string& value) {
  // The write is recorded even when Error is returned.
  Writes.push_back({file, section, key, value});
  return Error;
}

}  // namespace ov::test
