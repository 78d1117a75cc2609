// Existence, deletion and one-step replacement of files by UTF-8 path, straight on the system's
// calls (the standard file-system library would carry its locale machinery into the program).
#pragma once

#include <cstdint>
#include <string>

namespace ov {

enum class PathKind { Missing, File, Folder };

PathKind KindOfPath(const std::string& utf8_path);
// Size in bytes of a file; -1 for a folder or a path that cannot be read.
std::int64_t FileSizeAt(const std::string& utf8_path);
// True when the file was deleted (false for a folder or a missing path).
bool DeleteFileAt(const std::string& utf8_path);
// Renames `from` to `to`, replacing an existing file `to` in one step.
bool MoveFileOnto(const std::string& from, const std::string& to);

}  // namespace ov
