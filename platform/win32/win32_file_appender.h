#pragma once
// Appending through CreateFileW with append-only access.

#include "platform/file_appender.h"

namespace ov {

class Win32FileAppender : public FileAppender {
 public:
  int Append(const std::string& path, std::string_view bytes,
             std::string_view header_when_empty) override;
};

}  // namespace ov
