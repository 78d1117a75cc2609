// An ECDSA P-256 signature in DER (SEQUENCE of the INTEGERs r and s) turned into the 64 bytes
// r || s (big-endian, 32 bytes each) that BCrypt verifies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov::crypto {

using RawP256Signature = std::array<std::uint8_t, 64>;

// Only canonical DER is taken: definite short lengths that match exactly, no bytes after the
// sequence, positive minimally encoded integers of at most 32 significant bytes. Anything else
// is empty, so that one signature has one encoding on every platform.
std::optional<RawP256Signature> RawSignatureFromDer(std::string_view der);

}  // namespace ov::crypto
