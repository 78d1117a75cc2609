// Whole small files in and out (keys, manifests, signatures).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ov::ovsign {

// The whole content, or empty when the file is missing, unreadable or larger than `limit`.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);
// Replaces the file's content; false when it cannot be written completely.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
// Creates a file only its owner may read (a private key); false when it exists already or
// cannot be written completely.
bool CreatePrivateFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ov::ovsign
