// SHA-256 of a file's content, read in bounded blocks (the file is never held in memory).
#pragma once

#include <filesystem>
#include <optional>

#include "crypto/sha256_digest.h"

namespace ov::crypto {

// Empty when the file cannot be opened or read to its end.
std::optional<Sha256Digest> Sha256OfFile(const std::filesystem::path& path);

}  // namespace ov::crypto
