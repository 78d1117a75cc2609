// The manifest of a download server's files: "SHA256SUMS" beside them, in sha256sum's text
// format (`<64 hex digits>  <path relative to the server folder>`, one file a line, "/" between
// folders), with "SHA256SUMS.sig" holding the vendor's signature over its exact bytes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/sha256_digest.h"

namespace ov::crypto {

inline constexpr std::string_view kManifestName = "SHA256SUMS";
inline constexpr std::string_view kManifestSignatureName = "SHA256SUMS.sig";
// A manifest beyond this size is refused unread (it would list tens of thousands of files).
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

struct ManifestEntry {
  std::string path;
  Sha256Digest digest{};
};

// The files a manifest lists, each with its expected digest.
class Manifest {
 public:
  // Expected digest of the file at `relative_path` ("/" separators, exactly as listed); null
  // when the manifest does not list it.
  const Sha256Digest* Find(std::string_view relative_path) const;
  // The entries in the manifest's own order.
  const std::vector<ManifestEntry>& Entries() const { return entries_; }

 private:
  friend class ManifestBuilder;

  std::vector<ManifestEntry> entries_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

enum class ManifestFault {
  kNone,
  kTooLarge,        // beyond kMaxManifestBytes
  kBadSignature,    // the signature does not vouch for these exact bytes under the vendor's key
  kCarriageReturn,  // a CR anywhere: line ends are LF only
  kMalformedLine,   // not `<64 hex>  <path>` or ` *<path>`, a blank line, no final line end
  kUnsafePath,      // absolute, "..", ".", empty folder names, "\", ":", control characters...
  kDuplicatePath,   // the same path twice (letter case ignored, as on Windows)
};

struct ManifestCheck {
  std::optional<Manifest> manifest;  // set only when fault is kNone
  ManifestFault fault = ManifestFault::kNone;
  std::size_t line = 0;  // 1-based line of a fault found on a line, else 0

  bool Ok() const { return manifest.has_value(); }
  // One line in English saying what was refused and where.
  std::string Describe() const;
};

// Reads manifest text; every line must be well-formed and name a safe relative path.
ManifestCheck ParseManifest(std::string_view text);

// sha256sum's text for these entries, in the given order.
std::string FormatManifest(const std::vector<ManifestEntry>& entries);

// A path a manifest may list: relative, "/" separated, no empty, "." or ".." folder names, no
// name that Windows would alias to another (trailing dot or space), no "\", ":" or control
// characters.
bool IsSafeManifestPath(std::string_view path);

}  // namespace ov::crypto
