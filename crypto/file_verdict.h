// One file judged against the signed manifest: what the installer asks before it gives a
// downloaded file its final name, reuses a file that is already there, or runs a program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "crypto/manifest.h"
#include "crypto/sha256_digest.h"

namespace ov::crypto {

enum class FileVerdict {
  kMatches,     // listed, and the content has the listed digest
  kUnlisted,    // the manifest does not list the path
  kMismatch,    // listed with another digest
  kUnreadable,  // the content could not be hashed (absent, unreadable, hash failed)
  kMissing,     // listed, but no such file (found only when a whole folder is compared)
};

// `digest` is the content's digest as already computed, for example while it was received;
// empty when hashing failed.
FileVerdict JudgeDigest(const Manifest& manifest, std::string_view listed_path,
                        const std::optional<Sha256Digest>& digest);
// Hashes `file` now and judges it as the manifest's `listed_path`.
FileVerdict JudgeFile(const Manifest& manifest, std::string_view listed_path,
                      const std::filesystem::path& file);

}  // namespace ov::crypto
