/*
 * Checks that a DER ECDSA signature is canonical and unpacks it into the fixed 64-byte r || s
 * form. The outer SEQUENCE header is checked first, then ReadScalar reads r and then s from a
 * shared offset. The signature is accepted only if that offset ends exactly at the end of the
 * input.
 */
#include "crypto/der_signature.h"

#include <cstddef>

namespace ov::crypto {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::size_t kScalarSize = 32;

std::uint8_t At(std::string_view der, std::size_t at) { return static_cast<std::uint8_t>(der[at]); }

// Reads the INTEGER at `at` into `out` (right-aligned), moving `at` past it.
bool ReadScalar(std::string_view der, std::size_t& at, std::uint8_t* out) {
  // The tag and the one-byte length must both fit before they are read, so a truncated input fails
  // here instead of reading past its end.
  if (der.size() - at < 2 || At(der, at) != kInteger) return false;
  const std::size_t length = At(der, at + 1);
  at += 2;
  if (length == 0 || length >= 0x80 || der.size() - at < length) return false;
  std::string_view value = der.substr(at, length);
  at += length;
  // A set top bit means a negative INTEGER in DER, which r and s never are.
  if (At(value, 0) & 0x80) return false;  // negative
  if (value.size() > 1 && At(value, 0) == 0) {
    if (!(At(value, 1) & 0x80)) return false;  // a leading zero that is not needed
    value.remove_prefix(1);
  }
  if (value.size() > kScalarSize) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Right-aligned into a zeroed buffer: a 31-byte r fills out[1..31] and out[0] stays 0 from
    // raw{}, while 00 80… (33 bytes) loses its zero and fills all 32.
    out[kScalarSize - value.size() + i] = At(value, i);
  }
  return true;
}

}  // namespace

std::optional<RawP256Signature> RawSignatureFromDer(std::string_view der) {
  if (der.size() < 2 || At(der, 0) != kSequence || At(der, 1) >= 0x80 ||
      At(der, 1) != der.size() - 2) {
    return std::nullopt;
  }
  RawP256Signature raw{};
  std::size_t at = 2;
  if (!ReadScalar(der, at, raw.data()) || !ReadScalar(der, at, raw.data() + kScalarSize) ||
      at != der.size()) {
    return std::nullopt;
  }
  return raw;
}

}  // namespace ov::crypto
