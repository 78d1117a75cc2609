// Judging a file on disk is kept apart from judging a digest: the installer judges digests only
// (its files are read through its own file layer), so it links none of the standard streams
// that reading a file here needs.
#include "crypto/file_digest.h"
#include "crypto/file_verdict.h"

namespace ov::crypto {

FileVerdict JudgeFile(const Manifest& manifest, std::string_view listed_path,
                      const std::filesystem::path& file) {
  // An unlisted path is refused without reading the file.
  if (manifest.Find(listed_path) == nullptr) return FileVerdict::kUnlisted;
  return JudgeDigest(manifest, listed_path, Sha256OfFile(file));
}

}  // namespace ov::crypto
