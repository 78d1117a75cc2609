#pragma once
// The log file's platform parts in memory: files appended with the real contract (the header
// goes in front only when the file is empty, a file whose folder is missing cannot be written,
// error 3) and a clock that shows the time a test sets.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_appender.h"
#include "platform/local_clock.h"

namespace ov::test {

class MemoryAppender : public FileAppender {
 public:
  int Append(const std::string& path, std::string_view bytes,
             std::string_view header_when_empty) override {
    ++Calls;
    const std::string folder = path.substr(0, path.rfind('\\') + 1);
    if (!Folders.count(folder)) return 3;
    std::string& file = Files[path];
    if (file.empty()) file += header_when_empty;
    file += bytes;
    return 0;
  }
  std::set<std::string> Folders;
  std::map<std::string, std::string> Files;
  int Calls = 0;
};

class FixedClock : public LocalClock {
 public:
  LocalTime Now() const override { return Time; }
  LocalTime Time{2026, 3, 7, 9, 5, 1};
};

}  // namespace ov::test
