// File-system steps of a finished download, on UTF-8 paths: existence, deletion and the
// one-step replacement of the final file by the part file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// A download's data lies under its final name plus this suffix until the whole file arrived.
inline constexpr std::string_view kPartSuffix = ".part";

// `name` with the part suffix (once: a name that already ends in it is returned unchanged); an
// empty name stays empty.
std::string WithPartSuffix(const std::string& name);

// `name` inside `folder`: the folder gets the platform's separator unless it ends in "/" or
// "\" already (an empty folder leaves the name relative).
std::string PathInFolder(const std::string& folder, const std::string& name);
bool PathExists(const std::string& utf8_path);
// Size of the file at a UTF-8 path; -1 when there is none or it cannot be read.
std::int64_t FileBytesOnDisk(const std::string& utf8_path);
// True when the file is gone afterwards (also when it never existed).
bool RemoveFileIfPresent(const std::string& utf8_path);
// Moves `from` onto `to`, replacing an existing `to` in one step; retries for a short while
// when another program holds one of the files open.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace ov
