#pragma once
// Appending to a text file that outlives the run, such as the installation log.

#include <string>
#include <string_view>

namespace ov {

class FileAppender {
 public:
  virtual ~FileAppender() = default;
  // Appends `bytes` at the end of `path`, creating the file when missing (never its folder).
  // When the file is empty before this call, `header_when_empty` is written first (a
  // byte-order mark), so a file gets it once whoever writes it and however often. Other
  // programs may read the file meanwhile. Returns 0 or a Windows error code (3 missing
  // folder, 5 access denied, 32 file in use, 112 disk full).
  virtual int Append(const std::string& path, std::string_view bytes,
                     std::string_view header_when_empty) = 0;
};

}  // namespace ov
