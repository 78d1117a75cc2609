#pragma once
// The installation log on disk: every entry of a run appended, with its local time, to
// InstallPath + "instalacao.log" and, when asked, to a second file. UTF-8 with a byte-order mark
// (so that Notepad shows the accents), CR LF after every entry. Nothing secret is written.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_appender.h"
#include "platform/local_clock.h"

namespace ov {

inline constexpr const char* kInstallLogFileName = "instalacao.log";
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kRedacted = "********";

// `text` with every listed secret, the value of any "password=" switch and the password of any
// "scheme://user:password@" address replaced by "********".
std::string RedactSecrets(std::string_view text, const std::vector<std::string>& secrets);

// One entry as it is stored: "YYYY-MM-DD HH:MM:SS text" CR LF, the text on one line (each line
// break becomes " | ", other control characters a blank).
std::string LogEntryLine(const LocalTime& time, std::string_view text);

class InstallLogFile {
 public:
  // `install_path` ends with a backslash; `extra_path` is the /LOG= file or empty. The same
  // file named twice (ignoring letter case) is written once.
  InstallLogFile(FileAppender& files, const LocalClock& clock, const std::string& install_path,
                 const std::string& extra_path);

  // A text that must never reach the file (the database administrator password).
  void AddSecret(std::string secret);

  // Appends one entry to every file. An entry that a file cannot take yet (its folder does not
  // exist before the installation creates it) is kept and written ahead of the next entry;
  // at most kMaxPendingBytes per file are kept, later ones are counted and the count is logged.
  void Write(std::string_view text);

  // The files written to, and the error code of each one's last attempt (0 when written).
  const std::vector<std::string>& Paths() const { return paths_; }
  int LastError(std::size_t index) const { return targets_[index].LastError; }

  static constexpr std::size_t kMaxPendingBytes = 256 * 1024;

 private:
  struct Target {
    std::string Pending;
    std::size_t Dropped = 0;
    int LastError = 0;
  };
  void Deliver(std::size_t index, const std::string& line);

  FileAppender& files_;
  const LocalClock& clock_;
  std::vector<std::string> paths_;
  std::vector<Target> targets_;
  std::vector<std::string> secrets_;
};

}  // namespace ov
