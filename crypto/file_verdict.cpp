#include "crypto/file_verdict.h"

#include "crypto/file_digest.h"

namespace ov::crypto {

FileVerdict JudgeDigest(const Manifest& manifest, std::string_view listed_path,
                        const std::optional<Sha256Digest>& digest) {
  const Sha256Digest* expected = manifest.Find(listed_path);
  if (expected == nullptr) return FileVerdict::kUnlisted;
  if (!digest) return FileVerdict::kUnreadable;
  return *digest == *expected ? FileVerdict::kMatches : FileVerdict::kMismatch;
}

FileVerdict JudgeFile(const Manifest& manifest, std::string_view listed_path,
                      const std::filesystem::path& file) {
  // An unlisted path is refused without reading the file.
  if (manifest.Find(listed_path) == nullptr) return FileVerdict::kUnlisted;
  return JudgeDigest(manifest, listed_path, Sha256OfFile(file));
}

}  // namespace ov::crypto
