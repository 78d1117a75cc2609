#pragma once
// The Portuguese lines that the installation log file holds beyond the window's own log: what
// ran, where, how each download and program went, and how the run ended.

#include <cstdint>
#include <string>
#include <vector>

#include "installer/exit_code.h"
#include "platform/system_info.h"

namespace ov {

// The first lines of a run: the installer's version, the Windows version and the arguments as
// given ("(nenhum)" when there are none).
std::vector<std::string> RunStartLogLines(const std::string& installer_version,
                                          const OsVersion& windows, const std::string& arguments);

// One finished download attempt: its address, the bytes received, how long it took, and its
// result ("concluído" or the cause of the failure).
std::string DownloadLogLine(const std::string& url, std::uint64_t bytes, std::uint64_t milliseconds,
                            const std::string& result);

// A program or script that ran, with its exit code.
std::string ProgramLogLine(const std::string& file, std::uint32_t exit_code);

// The last line of a run.
std::string OutcomeLogLine(ExitCode code);

// The sentence a failure box ends with: where the log file is.
std::string LogLocationText(const std::string& log_file);

}  // namespace ov
