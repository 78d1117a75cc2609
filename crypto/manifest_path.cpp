// Which paths a manifest may name: whatever it lists is later joined to the download folder,
// so nothing may leave that folder or name one file in two ways.
#include "crypto/manifest.h"

namespace ov::crypto {
namespace {

constexpr std::size_t kMaxPathSize = 1024;

bool IsSafeCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte != 0x7F && c != '\\' && c != ':';
}

// One folder or file name: not empty, not "." or "..", and not one that Windows shortens
// (a trailing dot or space is dropped there, so "RAR.exe." would be "RAR.exe").
bool IsSafeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.back() != '.' && name.back() != ' ';
}

}  // namespace

bool IsSafeManifestPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathSize) return false;
  for (const char c : path) {
    if (!IsSafeCharacter(c)) return false;
  }
  while (true) {
    const std::size_t slash = path.find('/');
    if (!IsSafeName(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace ov::crypto
