#pragma once
// The installer's command line, read with the Windows conventions: switches start with "/" or
// "-", names ignore letter case, values follow "=" and may be quoted (/LOG="C:\a b\x.log").
// With no arguments the installer behaves as an ordinary interactive run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/exit_code.h"
#include "platform/proxy_settings.h"

namespace ov {

enum class WindowMode {
  Normal,      // the window asks as usual
  Silent,      // /SILENT: the window shows the progress but asks nothing
  VerySilent,  // /VERYSILENT: no window and no box at all
};

struct CommandLineOptions {
  WindowMode Mode = WindowMode::Normal;
  bool LicenceAccepted = false;       // /ACEITO
  std::string LogPath;                // /LOG=: a second log file; empty when not asked
  std::optional<ProxyAddress> Proxy;  // /PROXY=host:port, in place of the system's proxy
  bool NoProxy = false;               // /NOPROXY: downloads go direct
};

struct CommandLine {
  enum class Status { Run, Help, BadArguments };
  Status State = Status::Run;
  // What was understood; Mode is filled even for bad arguments, so that /VERYSILENT still
  // suppresses the message box.
  CommandLineOptions Options;
  std::string Error;  // the Portuguese message for BadArguments, empty otherwise
};

// The arguments of a command line without the program's name, split as the Microsoft C
// run-time does: blanks separate, double quotes group and are removed, 2n backslashes before a
// quote become n, 2n+1 backslashes before a quote give n and a literal quote.
std::vector<std::string> SplitArguments(std::string_view arguments);

// What follows the program's name in a whole command line (as GetCommandLineW gives it).
std::string_view ArgumentsAfterProgramName(std::string_view command_line);

CommandLine ParseArguments(const std::vector<std::string>& arguments);

// Reads a whole command line, program name included.
CommandLine ParseCommandLine(std::string_view command_line);

bool IsSilent(WindowMode mode);

// The exit code a run ends with before it installs anything, or nullopt when it goes on:
// bad arguments and the help end at once; a silent run without /ACEITO ends as declined.
std::optional<ExitCode> ExitBeforeInstalling(const CommandLine& command_line);

// The log line of a silent run that ends at once because /ACEITO is missing.
inline constexpr const char* kLicenceNotAcceptedText =
    "Modo silencioso sem o parâmetro /ACEITO: o termo de licença não foi aceito e nada foi "
    "instalado.";

// The text of the help box (/?); `log_file` is where this build writes its log.
std::string CommandLineHelpText(const std::string& log_file);

}  // namespace ov
