// The 32 bytes of a SHA-256 digest and their text form (64 hexadecimal digits).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal, as sha256sum writes it.
std::string ToHex(const Sha256Digest& digest);
// The same, or empty text when there is no digest (the hash or the file read failed).
std::string ToHex(const std::optional<Sha256Digest>& digest);
// Exactly 64 hexadecimal digits (either case); empty for anything else.
std::optional<Sha256Digest> DigestFromHex(std::string_view hex);

}  // namespace ov::crypto
