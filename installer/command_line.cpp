/*
 * Turns a whole Windows command line into a CommandLine. ArgumentsAfterProgramName drops the
 * program's name, SplitArguments breaks the rest into arguments by the C run-time quoting rules,
 * and ParseArguments reads each argument as a switch and applies it to one shared CommandLine.
 * Switches after a bad one are still applied, but only the first problem is reported, as the
 * BadArguments state with one message. ExitBeforeInstalling then decides from that result whether
 * the run stops early, and CommandLineHelpText supplies the /? text.
 */
#include "installer/command_line.h"

#include <cctype>

namespace ov {
namespace {

constexpr std::string_view kProxyExample = "/PROXY=proxy.empresa.local:3128";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  // The cast keeps bytes above 127 from reaching std::toupper as negative values, which it does
  // not accept.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string BadArgumentsMessage(const std::string& detail) {
  return "Parâmetros inválidos na linha de comando.\r\n\r\n" + detail +
         "\r\n\r\nPara ver os parâmetros aceitos, execute: Instalador.exe /?";
}

// One switch, split at its first "=".
struct Switch {
  std::string Name;   // upper case, without the leading "/" or "-"
  std::string Value;  // what follows "="
  bool HasValue = false;
};

std::optional<Switch> ReadSwitch(const std::string& argument) {
  // A bare "/" or "-", or anything not starting with one, is no switch; ParseArguments reports it
  // as an unknown parameter.
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return std::nullopt;
  Switch result;
  const std::size_t equals = argument.find('=');
  result.Name = UpperAscii(std::string_view(argument).substr(
      1, equals == std::string::npos ? std::string::npos : equals - 1));
  result.HasValue = equals != std::string::npos;
  // Only the first "=" splits, so "/LOG=a=b" has the value "a=b". "/LOG=" sets HasValue with an
  // empty Value, which differs from a plain "/LOG".
  if (result.HasValue) result.Value = argument.substr(equals + 1);
  return result;
}

// Applies one switch to `options`; the Portuguese detail of what is wrong, or empty.
std::string Apply(const std::string& argument, const Switch& sw, CommandLine& line) {
  // Apply writes into `line` directly, so switches applied before an error found elsewhere stay in
  // the result.
  CommandLineOptions& options = line.Options;
  const bool is_flag = sw.Name == "SILENT" || sw.Name == "VERYSILENT" || sw.Name == "ACEITO" ||
                       sw.Name == "NOPROXY" || sw.Name == "?";
  // A flag given a value, such as "/SILENT=1", is refused before it changes anything.
  if (is_flag && sw.HasValue) return "O parâmetro /" + sw.Name + " não aceita valor: " + argument;
  if (sw.Name == "?") {
    // This only sets Help; ParseArguments replaces it with BadArguments when any argument, before
    // or after, is wrong.
    line.State = CommandLine::Status::Help;
  } else if (sw.Name == "SILENT") {
    // /VERYSILENT is the stronger of the two and wins whichever comes first.
    if (options.Mode == WindowMode::Normal) options.Mode = WindowMode::Silent;
  } else if (sw.Name == "VERYSILENT") {
    options.Mode = WindowMode::VerySilent;
  } else if (sw.Name == "ACEITO") {
    options.LicenceAccepted = true;
  } else if (sw.Name == "NOPROXY") {
    options.NoProxy = true;
  } else if (sw.Name == "LOG") {
    // /LOG alone asks for nothing more than the log every run writes anyway.
    if (sw.HasValue && sw.Value.empty())
      return "O parâmetro /LOG precisa do nome do arquivo, por exemplo /LOG=\"C:\\instalacao.log\"";
    // A quote here mostly comes from a path ending in \" whose quote the run-time kept.
    if (sw.Value.find_first_of("\"<>|?*") != std::string::npos)
      return "O nome do arquivo do parâmetro /LOG não é válido: " + sw.Value +
             " (não termine o nome com \\ antes das aspas)";
    // Repeating /LOG with the same path is accepted, and a plain /LOG after a path keeps that
    // path; only two different paths are an error.
    if (!options.LogPath.empty() && sw.HasValue && sw.Value != options.LogPath)
      return "O parâmetro /LOG foi informado mais de uma vez.";
    if (sw.HasValue) options.LogPath = sw.Value;
  } else if (sw.Name == "PROXY") {
    const std::optional<ProxyAddress> proxy =
        sw.HasValue ? ParseProxyAddress(sw.Value, 0) : std::nullopt;
    if (!proxy)
      return "Endereço de proxy inválido: " + argument +
             ". Use /PROXY=servidor:porta, por exemplo " + std::string(kProxyExample) + ".";
    // The same address given twice is accepted; a different second one is an error.
    if (options.Proxy && !(*options.Proxy == *proxy))
      return "O parâmetro /PROXY foi informado mais de uma vez.";
    options.Proxy = proxy;
  } else {
    return "Parâmetro desconhecido: " + argument;
  }
  return {};
}

}  // namespace

// in_argument records whether an argument has started, so `a "" b` yields "a", "", "b" while a run
// of blanks yields no argument.
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false, quoted = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Blanks inside quotes are kept as part of the argument.
    if (IsBlank(c) && !quoted) {
      if (in_argument) arguments.push_back(std::move(current));
      current.clear();
      in_argument = false;
      ++i;
      continue;
    }
    in_argument = true;
    if (c == '\\') {
      std::size_t count = 0;
      while (i < text.size() && text[i] == '\\') ++count, ++i;
      const bool before_quote = i < text.size() && text[i] == '"';
      // Backslashes count only before a quote: three before a quote give one backslash and a
      // literal quote, two give one backslash with the quote then toggling quoting, and `C:\a\b`
      // stays as it is.
      current.append(before_quote ? count / 2 : count, '\\');
      // A quote taken here is consumed and never toggles quoting; with an even count, i stays on
      // the quote so the next pass toggles.
      if (before_quote && count % 2 == 1) current += '"', ++i;  // an escaped, literal quote
    } else if (c == '"') {
      // Inside quotes, `"a""b"` yields a"b and quoting stays on.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';  // "" inside quotes is one literal quote
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      current += c;
      ++i;
    }
  }
  // An unclosed quote ends the last argument with the text read so far.
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

// A quoted name ends at the next quote, with no escapes. An unquoted name ends at the first blank.
// With an unclosed quote the whole line is the name and no arguments remain. Leading blanks in the
// result are skipped by SplitArguments.
std::string_view ArgumentsAfterProgramName(std::string_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    end = command_line.find('"', 1);
    end = end == std::string_view::npos ? command_line.size() : end + 1;
  } else {
    while (end < command_line.size() && !IsBlank(command_line[end])) ++end;
  }
  return command_line.substr(end);
}

CommandLine ParseArguments(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string first_error;
  for (const std::string& argument : arguments) {
    const std::optional<Switch> sw = ReadSwitch(argument);
    const std::string error =
        sw ? Apply(argument, *sw, line) : "Parâmetro desconhecido: " + argument;
    // Apply returns empty on success, so the first non-empty detail is kept and later ones are
    // dropped.
    if (first_error.empty()) first_error = error;
  }
  // The conflict is checked after every switch is read, so the order of /PROXY and /NOPROXY does
  // not matter, and only when nothing else was wrong.
  if (first_error.empty() && line.Options.Proxy && line.Options.NoProxy)
    first_error = "Os parâmetros /PROXY e /NOPROXY não podem ser usados juntos.";
  if (!first_error.empty()) {
    line.State = CommandLine::Status::BadArguments;
    line.Error = BadArgumentsMessage(first_error);
  }
  return line;
}

CommandLine ParseCommandLine(std::string_view command_line) {
  return ParseArguments(SplitArguments(ArgumentsAfterProgramName(command_line)));
}

bool IsSilent(WindowMode mode) { return mode != WindowMode::Normal; }

std::optional<ExitCode> ExitBeforeInstalling(const CommandLine& command_line) {
  switch (command_line.State) {
    case CommandLine::Status::BadArguments:
      return ExitCode::BadArguments;
    case CommandLine::Status::Help:
      // Nothing was installed, so never 0, which deployment tools read as "installed".
      return ExitCode::BadArguments;
    case CommandLine::Status::Run:
      break;
  }
  // Argument errors and help are decided first, so "/SILENT /?" ends with BadArguments, not
  // Declined. A Normal run without /ACEITO goes on and asks in the window.
  if (IsSilent(command_line.Options.Mode) && !command_line.Options.LicenceAccepted)
    return ExitCode::Declined;
  return std::nullopt;
}

std::string CommandLineHelpText(const std::string& log_file) {
  // The exit code numbers listed here must match the values of ExitCode.
  return "Uso: Instalador.exe [/SILENT | /VERYSILENT] [/ACEITO] [/LOG=\"arquivo\"] "
         "[/PROXY=servidor:porta | /NOPROXY]\r\n"
         "\r\n"
         "/SILENT - mostra a janela com o andamento, sem fazer perguntas.\r\n"
         "/VERYSILENT - não mostra janela nenhuma.\r\n"
         "/ACEITO - aceita o termo de licença de uso; obrigatório com /SILENT e /VERYSILENT.\r\n"
         "/LOG=\"arquivo\" - grava o registro da instalação também neste arquivo.\r\n"
         "/PROXY=servidor:porta - faz os downloads por este proxy HTTP, no lugar do proxy "
         "configurado no Windows.\r\n"
         "/NOPROXY - faz os downloads sem proxy.\r\n"
         "/? - mostra esta ajuda.\r\n"
         "\r\n"
         "Com /SILENT ou /VERYSILENT, um Firebird já instalado nunca é removido nem "
         "substituído.\r\n"
         "O registro da instalação fica em " +
         log_file +
         "\r\n"
         "\r\n"
         "Códigos de saída: 0 instalado; 1 falhou; 2 recusado ou licença não aceita; "
         "3 outro instalador em execução; 4 parâmetros inválidos.";
}

}  // namespace ov
