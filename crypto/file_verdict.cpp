/*
 * Judges a digest against the manifest. The path is checked before the digest, so an unlisted path
 * reports kUnlisted even when hashing failed.
 */
#include "crypto/file_verdict.h"

namespace ov::crypto {

FileVerdict JudgeDigest(const Manifest& manifest, std::string_view listed_path,
                        const std::optional<Sha256Digest>& digest) {
  const Sha256Digest* expected = manifest.Find(listed_path);
  if (expected == nullptr) return FileVerdict::kUnlisted;
  if (!digest) return FileVerdict::kUnreadable;
  return *digest == *expected ? FileVerdict::kMatches : FileVerdict::kMismatch;
}

}  // namespace ov::crypto
