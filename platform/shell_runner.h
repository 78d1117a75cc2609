#pragma once
// Starting files through the shell and waiting for them, with their exit codes.

#include <cstdint>
#include <functional>
#include <string>

namespace ov {

// How a started program ended.
struct RunResult {
  enum class Status {
    NotStarted,  // the shell could not start the file
    NoProcess,   // started, but the shell gave no process to wait for (exit code unknown)
    Ended,       // the process ended with ExitCode
  };
  Status State = Status::NotStarted;
  std::uint32_t ExitCode = 0;
  bool Succeeded() const { return State == Status::Ended && ExitCode == 0; }
};

class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  // Starts `file` with its default action in `working_dir` and returns when the started
  // process has ended, calling `pump` whenever window messages are waiting. The process
  // handle is always released.
  virtual RunResult RunAndWait(const std::string& file, const std::string& working_dir,
                               const std::function<void()>& pump) = 0;
  // Starts `file` with `parameters`, hidden, and waits for it the same way.
  virtual RunResult RunHiddenAndWait(const std::string& file, const std::string& parameters,
                                     const std::function<void()>& pump) = 0;
};

}  // namespace ov
