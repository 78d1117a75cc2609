#pragma once
// The program's exit codes: what a deployment script learns from a run.

namespace ov {

enum class ExitCode : int {
  Installed = 0,       // the installation completed
  Failed = 1,          // a step failed; the log file says which
  Declined = 2,        // a question was declined, or the licence was not accepted (/ACEITO)
  AlreadyRunning = 3,  // another copy of the installer was running; nothing was touched
  BadArguments = 4,    // the command line was not understood (or only the help was asked for)
};

}  // namespace ov
