// A published folder compared with its manifest: what a vendor checks after signing a release
// and what the tests check a signed folder with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/file_verdict.h"
#include "crypto/manifest.h"

namespace ov::crypto {

// Every regular file under `root` as a relative "/" path, sorted by bytes, leaving out the
// manifest and its signature at the top; empty when the folder cannot be read to its end.
std::optional<std::vector<std::string>> ListFolderFiles(const std::filesystem::path& root);

struct FolderProblem {
  FileVerdict verdict;  // never kMatches
  std::string path;     // "." when the folder itself cannot be read

  // One line in English, for example "RAR.exe: content does not match the manifest".
  std::string Describe() const;
};

// What keeps the folder from matching the manifest exactly: a listed file absent, a file not
// listed, or one whose content has another digest. Empty when every byte is vouched for.
std::vector<FolderProblem> CheckFolder(const Manifest& manifest, const std::filesystem::path& root);

}  // namespace ov::crypto
