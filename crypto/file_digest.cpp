#include "crypto/file_digest.h"

#include <fstream>
#include <vector>

#include "crypto/sha256.h"

namespace ov::crypto {

std::optional<Sha256Digest> Sha256OfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 hash;
  std::vector<char> block(256 * 1024);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    hash.Update(block.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (!in.eof()) return std::nullopt;  // stopped by a read error, not by the end
  return hash.Final();
}

}  // namespace ov::crypto
