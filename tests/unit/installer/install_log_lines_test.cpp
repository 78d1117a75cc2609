#include <gtest/gtest.h>

#include "installer/install_log_lines.h"

namespace ov {
namespace {

TEST(InstallLogLines, StartOfARun) {
  EXPECT_EQ(RunStartLogLines("3.0.0.17", {2, 10, 0}, "/VERYSILENT /ACEITO"),
            (std::vector<std::string>{"Instalador versão 3.0.0.17", "Windows versão 10.0",
                                      "Parâmetros: /VERYSILENT /ACEITO"}));
  EXPECT_EQ(RunStartLogLines("3.0.0.17", {2, 6, 1}, "").back(), "Parâmetros: (nenhum)");
}

TEST(InstallLogLines, DownloadsShowSizeAndDurationAsBrazilianReadersWriteThem) {
  const std::string url = "http://downloads.ovilar.com.br/instalador/RAR.exe";
  struct DownloadCase {
    std::uint64_t bytes, milliseconds;
    const char* expected;
  };
  const DownloadCase cases[] = {
      {0, 0, "0 bytes em 0,0 s"},
      {999, 49, "999 bytes em 0,0 s"},
      {1000, 50, "1.000 bytes em 0,1 s"},
      {1406976, 2430, "1.406.976 bytes em 2,4 s"},
      {5000000000ull, 1234567, "5.000.000.000 bytes em 1.234,6 s"},
  };
  for (const DownloadCase& c : cases)
    EXPECT_EQ(DownloadLogLine(url, c.bytes, c.milliseconds, "concluído"),
              "Download " + url + ": " + c.expected + " - concluído");
}

TEST(InstallLogLines, ProgramsAndOutcome) {
  EXPECT_EQ(ProgramLogLine("C:\\Ovilar_Conserto\\instala.bat", 3221225477u),
            "Executado C:\\Ovilar_Conserto\\instala.bat: código de saída 3221225477");
  EXPECT_EQ(OutcomeLogLine(ExitCode::Installed), "Resultado: instalado (código de saída 0).");
  EXPECT_EQ(OutcomeLogLine(ExitCode::Declined),
            "Resultado: recusado ou licença não aceita (código de saída 2).");
  EXPECT_EQ(OutcomeLogLine(ExitCode::BadArguments),
            "Resultado: parâmetros inválidos (código de saída 4).");
}

}  // namespace
}  // namespace ov
