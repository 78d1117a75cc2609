#include "installer/install_log_lines.h"

namespace ov {
namespace {

// 1406976 -> "1.406.976", as Brazilian readers group digits.
std::string GroupedDigits(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ".");
  return digits;
}

// 2430 -> "2,4 s".
std::string Seconds(std::uint64_t milliseconds) {
  const std::uint64_t tenths = (milliseconds + 50) / 100;
  return GroupedDigits(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

}  // namespace

std::vector<std::string> RunStartLogLines(const std::string& installer_version,
                                          const OsVersion& windows, const std::string& arguments) {
  return {"Instalador versão " + installer_version,
          "Windows versão " + std::to_string(windows.MajorVersion) + "." +
              std::to_string(windows.MinorVersion),
          "Parâmetros: " + (arguments.empty() ? std::string("(nenhum)") : arguments)};
}

std::string DownloadLogLine(const std::string& url, std::uint64_t bytes, std::uint64_t milliseconds,
                            const std::string& result) {
  return "Download " + url + ": " + GroupedDigits(bytes) + " bytes em " + Seconds(milliseconds) +
         " - " + result;
}

std::string ProgramLogLine(const std::string& file, std::uint32_t exit_code) {
  return "Executado " + file + ": código de saída " + std::to_string(exit_code);
}

std::string OutcomeLogLine(ExitCode code) {
  const char* meaning = "falhou";
  switch (code) {
    case ExitCode::Installed:
      meaning = "instalado";
      break;
    case ExitCode::Failed:
      break;
    case ExitCode::Declined:
      meaning = "recusado ou licença não aceita";
      break;
    case ExitCode::AlreadyRunning:
      meaning = "outro instalador já estava em execução";
      break;
    case ExitCode::BadArguments:
      meaning = "parâmetros inválidos";
      break;
  }
  return std::string("Resultado: ") + meaning + " (código de saída " +
         std::to_string(static_cast<int>(code)) + ").";
}

std::string LogLocationText(const std::string& log_file) {
  return "O registro da instalação está em " + log_file + ".";
}

}  // namespace ov
