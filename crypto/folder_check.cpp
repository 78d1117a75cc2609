/*
 * Compares a folder on disk with its manifest in both directions. ListFolderFiles gathers every
 * regular file's relative path, and each one is hashed and judged. The manifest's entries are then
 * walked to find listed files that are absent. Any error while listing turns into a single
 * unreadable problem for the whole folder.
 */
#include "crypto/folder_check.h"

#include <algorithm>
#include <set>

namespace ov::crypto {
namespace {

namespace fs = std::filesystem;

std::string RelativeText(const fs::path& path, const fs::path& root) {
  // The generic form uses "/" separators, so the text compares byte for byte with manifest paths.
  const std::u8string text = path.lexically_relative(root).generic_u8string();
  return std::string(text.begin(), text.end());
}

// Only the top-level pair is left out: "sub/SHA256SUMS" does not equal the name, so it is kept and
// judged.
bool IsSignatureFile(const std::string& relative) {
  return relative == kManifestName || relative == kManifestSignatureName;
}

}  // namespace

std::optional<std::vector<std::string>> ListFolderFiles(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  // The error_code overloads end the walk on a failure instead of throwing.
  for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
    const bool regular = it->is_regular_file(error);
    // The break leaves error set, so the whole listing becomes empty below rather than a partial
    // list.
    if (error) break;
    if (!regular) continue;
    std::string relative = RelativeText(it->path(), root);
    if (!IsSignatureFile(relative)) files.push_back(std::move(relative));
  }
  if (error) return std::nullopt;
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<FolderProblem> CheckFolder(const Manifest& manifest, const fs::path& root) {
  std::vector<FolderProblem> problems;
  const std::optional<std::vector<std::string>> files = ListFolderFiles(root);
  // No file is judged when the listing failed, because a partial walk would report false missing
  // files.
  if (!files) return {{FileVerdict::kUnreadable, "."}};
  std::set<std::string> present;
  for (const std::string& file : *files) {
    present.insert(file);
    const FileVerdict verdict =
        JudgeFile(manifest, file, root / fs::path(std::u8string(file.begin(), file.end())));
    if (verdict != FileVerdict::kMatches) problems.push_back({verdict, file});
  }
  for (const ManifestEntry& entry : manifest.Entries()) {
    if (!present.count(entry.path)) problems.push_back({FileVerdict::kMissing, entry.path});
  }
  return problems;
}

std::string FolderProblem::Describe() const {
  switch (verdict) {
    case FileVerdict::kMatches:
      return path + ": matches the manifest";
    case FileVerdict::kMissing:
      return path + ": listed in the manifest but missing";
    case FileVerdict::kUnlisted:
      return path + ": not listed in the manifest";
    case FileVerdict::kMismatch:
      return path + ": content does not match the manifest";
    case FileVerdict::kUnreadable:
      return path + ": cannot be read";
  }
  // This is reached only for a value outside the enumerators.
  return path + ": refused";
}

}  // namespace ov::crypto
