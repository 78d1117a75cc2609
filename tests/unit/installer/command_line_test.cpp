/*
 * Tests how the installer reads its command line and what it does with the result. SplitArguments
 * breaks the raw text into arguments using the C run-time quoting rules. ParseCommandLine turns
 * those arguments into a status, options and an error message. ExitBeforeInstalling maps the
 * parsed result to an exit code, or to none when the install goes ahead, and CommandLineHelpText
 * describes the switches. The last test runs DecideInstallRequest with a UI that gives the
 * unattended answer to each question and checks the request for each server tag found.
 */
#include <gtest/gtest.h>

#include "installer/command_line.h"
#include "installer/server_decision.h"
#include "installer/silent_answers.h"
#include "unit/installer/recording_ui.h"

namespace ov {
namespace {

using Status = CommandLine::Status;

// One row of expected results for a full line. The first word is the program path and is never
// read as a switch.
struct LineCase {
  const char* line;  // the whole command line, as Windows hands it to the program
  Status state;
  WindowMode mode;
  bool accepted;
  const char* log_path;
  const char* proxy;  // "host:port" or ""
  bool no_proxy;
  const char* error_detail;  // a part of the message for bad arguments
};

// Renders an absent proxy as "", so one string compare covers both the absent and the present
// case.
std::string ProxyText(const CommandLineOptions& options) {
  return options.Proxy ? options.Proxy->Host + ":" + std::to_string(options.Proxy->Port) : "";
}

TEST(CommandLine, ReadsEachArgumentLine) {
  // Switches accept / or -, in any case. A later /SILENT does not lower an earlier /VERYSILENT. A
  // bare /LOG means no log, while /LOG= is an error. A duplicate /LOG keeps the first path. A
  // bracketed IPv6 host comes back without its brackets. A proxy needs a port no higher than 65535
  // and no scheme other than http.
  const LineCase cases[] = {
      {"Instalador.exe", Status::Run, WindowMode::Normal, false, "", "", false, ""},
      {"\"C:\\Baixados\\Meus Programas\\Instalador.exe\"", Status::Run, WindowMode::Normal, false,
       "", "", false, ""},
      {"Instalador.exe /VERYSILENT /ACEITO", Status::Run, WindowMode::VerySilent, true, "", "",
       false, ""},
      {"Instalador.exe -silent -aceito", Status::Run, WindowMode::Silent, true, "", "", false, ""},
      {"Instalador.exe /VerySilent /SILENT", Status::Run, WindowMode::VerySilent, false, "", "",
       false, ""},
      {"\"C:\\a b\\Instalador.exe\" /SILENT /LOG=\"C:\\a b\\x.log\" /ACEITO", Status::Run,
       WindowMode::Silent, true, "C:\\a b\\x.log", "", false, ""},
      {"Instalador.exe \"/log=C:\\Registros da loja\\caixa 2.log\"", Status::Run,
       WindowMode::Normal, false, "C:\\Registros da loja\\caixa 2.log", "", false, ""},
      {"Instalador.exe /LOG=\"\\\\servidor\\logs\\loja.log\"", Status::Run, WindowMode::Normal,
       false, "\\\\servidor\\logs\\loja.log", "", false, ""},
      {"Instalador.exe /LOG", Status::Run, WindowMode::Normal, false, "", "", false, ""},
      {"Instalador.exe /PROXY=proxy.loja.local:3128", Status::Run, WindowMode::Normal, false, "",
       "proxy.loja.local:3128", false, ""},
      {"Instalador.exe /proxy=http://10.0.0.1:8080/", Status::Run, WindowMode::Normal, false, "",
       "10.0.0.1:8080", false, ""},
      {"Instalador.exe /PROXY=[fd00::1]:3128", Status::Run, WindowMode::Normal, false, "",
       "fd00::1:3128", false, ""},
      {"Instalador.exe /NOPROXY", Status::Run, WindowMode::Normal, false, "", "", true, ""},
      {"Instalador.exe /?", Status::Help, WindowMode::Normal, false, "", "", false, ""},
      {"Instalador.exe -? /SILENT", Status::Help, WindowMode::Silent, false, "", "", false, ""},
      // Not understood: the message names the argument; the mode read so far is kept.
      {"Instalador.exe /VERYSILENT /QUIET", Status::BadArguments, WindowMode::VerySilent, false, "",
       "", false, "Parâmetro desconhecido: /QUIET"},
      {"Instalador.exe SILENT", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "Parâmetro desconhecido: SILENT"},
      {"Instalador.exe /", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "Parâmetro desconhecido: /"},
      {"Instalador.exe /SILENTE", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "Parâmetro desconhecido: /SILENTE"},
      {"Instalador.exe /SILENT=1", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "não aceita valor: /SILENT=1"},
      {"Instalador.exe /LOG=", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "/LOG precisa do nome do arquivo"},
      // The quote after a trailing backslash is kept and swallows the rest of the line.
      {"Instalador.exe /LOG=\"C:\\logs\\\" /ACEITO", Status::BadArguments, WindowMode::Normal,
       false, "", "", false, "/LOG não é válido: C:\\logs\" /ACEITO"},
      {"Instalador.exe /LOG=a.log /LOG=b.log", Status::BadArguments, WindowMode::Normal, false,
       "a.log", "", false, "/LOG foi informado mais de uma vez"},
      {"Instalador.exe /PROXY=proxy.loja.local", Status::BadArguments, WindowMode::Normal, false,
       "", "", false, "Endereço de proxy inválido: /PROXY=proxy.loja.local."},
      {"Instalador.exe /PROXY=proxy:99999", Status::BadArguments, WindowMode::Normal, false, "", "",
       false, "Endereço de proxy inválido"},
      {"Instalador.exe /PROXY=socks5://proxy:1080", Status::BadArguments, WindowMode::Normal, false,
       "", "", false, "Endereço de proxy inválido"},
      {"Instalador.exe /PROXY", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "Endereço de proxy inválido"},
      {"Instalador.exe /PROXY=p:3128 /NOPROXY", Status::BadArguments, WindowMode::Normal, false, "",
       "p:3128", true, "/PROXY e /NOPROXY não podem ser usados juntos"},
      {"Instalador.exe /?=x", Status::BadArguments, WindowMode::Normal, false, "", "", false,
       "não aceita valor"},
  };
  // SCOPED_TRACE tags each failure with the line that caused it.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLine parsed = ParseCommandLine(c.line);
    EXPECT_EQ(parsed.State, c.state);
    EXPECT_EQ(parsed.Options.Mode, c.mode);
    EXPECT_EQ(parsed.Options.LicenceAccepted, c.accepted);
    EXPECT_EQ(parsed.Options.LogPath, c.log_path);
    EXPECT_EQ(ProxyText(parsed.Options), c.proxy);
    EXPECT_EQ(parsed.Options.NoProxy, c.no_proxy);
    // Every error message starts with the same header, checked by rfind at position 0 as a prefix
    // test, and points the user to the help switch.
    if (c.state == Status::BadArguments) {
      EXPECT_NE(parsed.Error.find(c.error_detail), std::string::npos) << parsed.Error;
      EXPECT_EQ(parsed.Error.rfind("Parâmetros inválidos na linha de comando.", 0), 0u);
      EXPECT_NE(parsed.Error.find("Instalador.exe /?"), std::string::npos);
    } else {
      EXPECT_EQ(parsed.Error, "");
    }
  }
}

TEST(CommandLine, SplitsQuotesAndBackslashesAsTheCRunTimeDoes) {
  // A quote does not end an argument, so d"e f"g joins into de fg, and runs of spaces only
  // separate arguments.
  EXPECT_EQ(SplitArguments(R"(  a   "b c"  d"e f"g  )"),
            (std::vector<std::string>{"a", "b c", "de fg"}));
  // Backslashes are literal unless they come before a quote. Three backslashes and a quote give
  // one backslash and a literal quote. Two backslashes before a closing quote give one backslash.
  // "" on its own is an empty argument.
  EXPECT_EQ(SplitArguments(R"(\\srv\x a\\\"b "c\\" "")"),
            (std::vector<std::string>{R"(\\srv\x)", R"(a\"b)", R"(c\)", ""}));
  // A doubled quote inside quotes gives one literal quote.
  EXPECT_EQ(SplitArguments("\"say \"\"hi\"\"\""), (std::vector<std::string>{"say \"hi\""}));
  // An empty quoted argument is still an argument, and not one we understand.
  EXPECT_EQ(ParseCommandLine("Instalador.exe \"\"").State, Status::BadArguments);
}

// nullopt means the install goes ahead.
TEST(CommandLine, ExitsBeforeInstallingOnlyWhenItMust) {
  struct ExitCase {
    const char* line;
    std::optional<ExitCode> code;
  };
  // A silent run without /ACEITO declines with code 2. Bad arguments give code 4 even when /ACEITO
  // is present. A help request in a very silent run also ends with code 4 instead of going ahead.
  const ExitCase cases[] = {
      {"Instalador.exe", std::nullopt},
      {"Instalador.exe /ACEITO", std::nullopt},  // the window still asks for the licence
      {"Instalador.exe /SILENT /ACEITO /LOG=x.log", std::nullopt},
      {"Instalador.exe /SILENT", ExitCode::Declined},
      {"Instalador.exe /VERYSILENT /NOPROXY", ExitCode::Declined},
      {"Instalador.exe /VERYSILENT /ACEITO /X", ExitCode::BadArguments},
      {"Instalador.exe /? /VERYSILENT /ACEITO", ExitCode::BadArguments},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ExitBeforeInstalling(ParseCommandLine(c.line)), c.code);
  }
  // These values are the process exit status seen by whatever runs the installer, and the help
  // text quotes code 4 by number.
  EXPECT_EQ(static_cast<int>(ExitCode::Installed), 0);
  EXPECT_EQ(static_cast<int>(ExitCode::Failed), 1);
  EXPECT_EQ(static_cast<int>(ExitCode::Declined), 2);
  EXPECT_EQ(static_cast<int>(ExitCode::AlreadyRunning), 3);
  EXPECT_EQ(static_cast<int>(ExitCode::BadArguments), 4);
}

TEST(CommandLine, HelpNamesEverySwitchTheLogFileAndTheExitCodes) {
  const std::string help = CommandLineHelpText("C:\\Ovilar_Conserto\\instalacao.log");
  // The log path passed in must appear in the text as given.
  for (const char* part : {"/SILENT", "/VERYSILENT", "/ACEITO", "/LOG=", "/PROXY=", "/NOPROXY",
                           "/?", "C:\\Ovilar_Conserto\\instalacao.log", "4 parâmetros inválidos"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The decision table run with the unattended answers: whatever server is found, it is never
// uninstalled or replaced; only an old server that the product cannot use stops the run.
TEST(SilentAnswers, NeverRemoveOrReplaceAnInstalledServer) {
  // The CR LF inside the title goes into each question's text, so the UI must match the text
  // exactly.
  const std::string title = "Ovilar\r\nConserto";
  struct SilentCase {
    bool server_present;
    const char* tag;
    std::optional<InstallRequest> expected;
  };
  // No server leads to an install of 3.0, the only case with the second flag set. Tags 1_5 and 2_0
  // stop the run. Tags 2_1 and 2_5 give 2.1. Tags 3_0 and 4_0, or an unknown tag, give 3.0.
  const SilentCase cases[] = {
      {false, "", InstallRequest{false, true, "3.0"}},
      {true, "1_5", std::nullopt},
      {true, "2_0", std::nullopt},
      {true, "2_1", InstallRequest{false, false, "2.1"}},
      {true, "2_5", InstallRequest{false, false, "2.1"}},
      {true, "3_0", InstallRequest{false, false, "3.0"}},
      {true, "4_0", InstallRequest{false, false, "3.0"}},
      {true, "", InstallRequest{false, false, "3.0"}},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.tag);
    // Answers each box as an unattended run does, by the identity it comes with, after checking
    // that the identity is the box's own (two boxes share a caption).
    class SilentUi : public test::RecordingUi {
     public:
      SilentUi(std::string tag, std::string title)
          : tag_(std::move(tag)), title_(std::move(title)) {}
      // Records the question, then compares its caption and text with each known question built
      // from the same tag and title. The matched id must equal both the question's own id and the
      // id passed in before SilentAnswer is used.
      bool AskYesNo(DecisionQuestionId asked, const std::string& caption, const std::string& text,
                    MessageIcon icon) override {
        test::RecordingUi::AskYesNo(asked, caption, text, icon);
        const std::pair<DecisionQuestion, DecisionQuestionId> known[] = {
            {QuestionOlderServer(tag_, title_), DecisionQuestionId::OlderServer},
            {QuestionOtherSoftware(tag_, title_), DecisionQuestionId::OtherSoftware},
            {QuestionBelow30(tag_, title_), DecisionQuestionId::Below30},
            {QuestionUnknownServer(tag_, title_), DecisionQuestionId::UnknownServer}};
        for (const auto& [question, id] : known)
          if (question.Caption == caption && question.Text == text) {
            EXPECT_EQ(question.Id, id);
            EXPECT_EQ(asked, id);
            return SilentAnswer(asked);
          }
        // An unmatched question fails the test and is answered no.
        ADD_FAILURE() << "a question without an unattended answer: " << caption;
        return false;
      }

     private:
      std::string tag_, title_;
    } ui(c.tag, title);
    const std::optional<InstallRequest> request =
        DecideInstallRequest(c.server_present, c.tag, title, ui);
    // The whole optional is compared, so getting no request where one is expected, or the reverse,
    // fails just as a wrong version does.
    EXPECT_TRUE(request == c.expected);
  }
}

}  // namespace
}  // namespace ov
