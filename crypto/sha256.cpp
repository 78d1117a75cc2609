/*
 * Digest of a byte string in one call; empty when hashing fails.
 */
#include "crypto/sha256.h"

namespace ov::crypto {

std::optional<Sha256Digest> Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.Final();
}

}  // namespace ov::crypto
