/*
 * Converts a 32-byte digest to and from its 64-digit hexadecimal text. ToHex writes lower case,
 * and DigestFromHex accepts either case and refuses any other length or character.
 */
#include "crypto/sha256_digest.h"

namespace ov::crypto {
namespace {

// Gives the value of one hexadecimal digit, or -1 for any other character so the caller can refuse
// the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ToHex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string ToHex(const std::optional<Sha256Digest>& digest) {
  return digest ? ToHex(*digest) : std::string();
}

std::optional<Sha256Digest> DigestFromHex(std::string_view hex) {
  Sha256Digest digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble: "a5" gives 10 * 16 + 5 = 165.
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return digest;
}

}  // namespace ov::crypto
