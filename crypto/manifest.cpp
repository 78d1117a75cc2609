/*
 * Parses sha256sum-format manifest text into a Manifest and explains a refusal in English.
 * ParseManifest reads the text one LF-terminated line at a time. Each line is split into digest
 * and path, the path is checked for safety, and ManifestBuilder then adds it, rejecting
 * duplicates. Parsing stops at the first fault and records its 1-based line. Lookups through
 * Manifest::Find match paths exactly, while duplicates are detected with ASCII letter case
 * ignored.
 */
#include "crypto/manifest.h"

#include <set>

namespace ov::crypto {

// Collects entries while the text is read; refuses a path listed twice.
class ManifestBuilder {
 public:
  bool Add(std::string path, const Sha256Digest& digest) {
    // The folded copy only guards against duplicates, so "Rar.exe" after "RAR.exe" is refused, yet
    // Find still needs the exact listed spelling.
    if (!folded_.insert(FoldCase(path)).second) return false;
    // The size taken before push_back is the position the new entry is about to occupy.
    manifest_.index_.emplace(path, manifest_.entries_.size());
    manifest_.entries_.push_back({std::move(path), digest});
    return true;
  }
  // The manifest is moved out, so the builder is meant to be used once.
  Manifest Take() { return std::move(manifest_); }

 private:
  // Only ASCII letters are folded; other bytes, including UTF-8 sequences, compare as they are.
  static std::string FoldCase(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  Manifest manifest_;
  std::set<std::string> folded_;
};

namespace {

// A 32-byte digest as hex.
constexpr std::size_t kHexSize = 64;

ManifestCheck Refused(ManifestFault fault, std::size_t line) {
  ManifestCheck check;
  check.fault = fault;
  check.line = line;
  return check;
}

// `<hex>  <path>` (text mode) or `<hex> *<path>` (binary mode): the digest and the path.
std::optional<ManifestEntry> SplitLine(std::string_view line) {
  // The shortest accepted line has 64 hex digits, two separator characters and one path byte, 67
  // in all, so a line of 66 or fewer characters, or one with an empty path, is refused.
  if (line.size() <= kHexSize + 2 || line[kHexSize] != ' ' ||
      (line[kHexSize + 1] != ' ' && line[kHexSize + 1] != '*')) {
    return std::nullopt;
  }
  std::optional<Sha256Digest> digest = DigestFromHex(line.substr(0, kHexSize));
  if (!digest) return std::nullopt;
  return ManifestEntry{std::string(line.substr(kHexSize + 2)), *digest};
}

}  // namespace

const Sha256Digest* Manifest::Find(std::string_view relative_path) const {
  const auto found = index_.find(relative_path);
  return found == index_.end() ? nullptr : &entries_[found->second].digest;
}

ManifestCheck ParseManifest(std::string_view text) {
  // The size is checked before any line is read; line stays 0 because no line is at fault.
  if (text.size() > kMaxManifestBytes) return Refused(ManifestFault::kTooLarge, 0);
  ManifestBuilder builder;
  std::size_t number = 0;
  // An empty text never enters the loop and yields a valid manifest with no entries.
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A CR is looked for before the missing line end, so a last line "…exe\r" without LF reports
    // kCarriageReturn.
    if (line.find('\r') != std::string_view::npos) {
      return Refused(ManifestFault::kCarriageReturn, number);
    }
    // The last chunk has no LF, so text without a final line end is refused on its last line.
    if (end == std::string_view::npos) return Refused(ManifestFault::kMalformedLine, number);
    text.remove_prefix(end + 1);
    std::optional<ManifestEntry> entry = SplitLine(line);
    if (!entry) return Refused(ManifestFault::kMalformedLine, number);
    // The path's safety is judged before the duplicate check, so an unsafe path listed twice
    // reports kUnsafePath.
    if (!IsSafeManifestPath(entry->path)) return Refused(ManifestFault::kUnsafePath, number);
    if (!builder.Add(std::move(entry->path), entry->digest)) {
      return Refused(ManifestFault::kDuplicatePath, number);
    }
  }
  ManifestCheck check;
  check.manifest = builder.Take();
  return check;
}

std::string FormatManifest(const std::vector<ManifestEntry>& entries) {
  std::string text;
  // The two spaces are the text-mode separator, which SplitLine reads back.
  for (const ManifestEntry& entry : entries) text += ToHex(entry.digest) + "  " + entry.path + "\n";
  return text;
}

std::string ManifestCheck::Describe() const {
  const std::string where = line > 0 ? " on line " + std::to_string(line) : std::string();
  switch (fault) {
    case ManifestFault::kNone:
      return "the manifest is valid";
    case ManifestFault::kTooLarge:
      return "the manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes";
    case ManifestFault::kBadSignature:
      return "the manifest's signature does not match the vendor's key";
    case ManifestFault::kCarriageReturn:
      return "the manifest has a carriage return" + where + " (line ends must be LF only)";
    case ManifestFault::kMalformedLine:
      return "the manifest has a malformed line" + where;
    case ManifestFault::kUnsafePath:
      return "the manifest lists an unsafe path" + where;
    case ManifestFault::kDuplicatePath:
      return "the manifest lists a path twice" + where;
  }
  return "the manifest was refused";
}

}  // namespace ov::crypto
