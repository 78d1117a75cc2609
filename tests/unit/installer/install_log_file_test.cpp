#include <gtest/gtest.h>

#include "installer/batch_script.h"
#include "installer/install_log_file.h"
#include "support/memory_log_files.h"

namespace ov {
namespace {

using test::FixedClock;
using test::MemoryAppender;

const std::string kInstallPath = "C:\\Ovilar_Conserto\\";
const std::string kLogPath = kInstallPath + "instalacao.log";
const std::string kBom = "\xEF\xBB\xBF";

class InstallLog : public ::testing::Test {
 protected:
  MemoryAppender files;
  FixedClock clock;
};

TEST_F(InstallLog, EntriesCarryTheirLocalTimeOnOneLineEach) {
  files.Folders.insert(kInstallPath);
  InstallLogFile log(files, clock, kInstallPath, "");
  log.Write("Criando pasta de instalação");
  clock.Time = {2026, 12, 31, 23, 59, 58};
  log.Write(
      "############# ATENÇÃO ##################\r\nComo existe o Firebird\n\x01"
      "fim");
  EXPECT_EQ(files.Files[kLogPath],
            kBom +
                "2026-03-07 09:05:01 Criando pasta de instalação\r\n"
                "2026-12-31 23:59:58 ############# ATENÇÃO ################## | Como existe o "
                "Firebird |  fim\r\n");
  EXPECT_EQ(log.LastError(0), 0);
}

TEST_F(InstallLog, EntriesBeforeTheFolderExistsLandOnceItDoes) {
  InstallLogFile log(files, clock, kInstallPath, "");
  log.Write("Argumentos: /VERYSILENT /ACEITO");
  log.Write("Versão do Windows: 10.0");
  EXPECT_EQ(log.LastError(0), 3);
  EXPECT_TRUE(files.Files.empty());
  files.Folders.insert(kInstallPath);  // the installation creates its folder
  log.Write("Criando pasta de instalação");
  EXPECT_EQ(files.Files[kLogPath], kBom +
                                       "2026-03-07 09:05:01 Argumentos: /VERYSILENT /ACEITO\r\n"
                                       "2026-03-07 09:05:01 Versão do Windows: 10.0\r\n"
                                       "2026-03-07 09:05:01 Criando pasta de instalação\r\n");
  log.Write("Fim");  // what was kept is not written a second time
  EXPECT_EQ(files.Files[kLogPath].find("Argumentos"), files.Files[kLogPath].rfind("Argumentos"));
}

TEST_F(InstallLog, KeptEntriesAreBoundedAndTheLossIsLogged) {
  InstallLogFile log(files, clock, kInstallPath, "");
  const std::string entry(1000, 'x');
  const std::size_t fitting = InstallLogFile::kMaxPendingBytes / LogEntryLine({}, entry).size();
  for (std::size_t i = 0; i < fitting + 5; ++i) log.Write(entry);
  files.Folders.insert(kInstallPath);
  log.Write("depois");
  const std::string& file = files.Files[kLogPath];
  EXPECT_LE(file.size(), InstallLogFile::kMaxPendingBytes + 1000);
  EXPECT_NE(file.find("5 linha(s) do registro não puderam ser gravadas neste arquivo."),
            std::string::npos);
  EXPECT_NE(file.find("depois\r\n"), std::string::npos);
}

TEST_F(InstallLog, SecondFileGetsTheSameEntriesAndFailsOnItsOwn) {
  files.Folders.insert(kInstallPath);
  InstallLogFile both(files, clock, kInstallPath, "\\\\servidor\\logs\\caixa2.log");
  both.Write("Instalação concluida com sucesso.");
  EXPECT_EQ(files.Files[kLogPath],
            kBom + "2026-03-07 09:05:01 Instalação concluida com sucesso.\r\n");
  EXPECT_EQ(both.LastError(1), 3);  // the share is not reachable: the main log is still written
  files.Folders.insert("\\\\servidor\\logs\\");
  both.Write("fim");
  EXPECT_EQ(files.Files["\\\\servidor\\logs\\caixa2.log"],
            kBom +
                "2026-03-07 09:05:01 Instalação concluida com sucesso.\r\n"
                "2026-03-07 09:05:01 fim\r\n");

  // The main log named again (in other letter case) is not written twice.
  InstallLogFile same(files, clock, kInstallPath, "c:\\ovilar_conserto\\INSTALACAO.LOG");
  EXPECT_EQ(same.Paths(), std::vector<std::string>{kLogPath});
}

TEST_F(InstallLog, NoSecretReachesTheFile) {
  const std::vector<std::string> secrets = {kFirebirdAdminPassword};
  struct RedactCase {
    const char* text;
    const char* expected;
  };
  const RedactCase cases[] = {
      {"Senha pinebrook e de novo pinebrook", "Senha ******** e de novo ********"},
      {"\"C:\\X\\Programas\\Firebird3.0.exe\" /SP- /SILENT /PASSWORD=outra /MERGETASKS=\"a\"",
       "\"C:\\X\\Programas\\Firebird3.0.exe\" /SP- /SILENT /PASSWORD=******** /MERGETASKS=\"a\""},
      {"/password=\"s3 nh4\" /x", "/password=\"********\" /x"},
      {"-Password=abc", "-Password=********"},
      {"http://ana:s3gr3d0@proxy.loja:3128/x", "http://ana:********@proxy.loja:3128/x"},
      {"ftp://ana@host/a:b@c", "ftp://ana@host/a:b@c"},
      {"http://host/instalador/RAR.exe (1.373 KB)", "http://host/instalador/RAR.exe (1.373 KB)"},
  };
  for (const RedactCase& c : cases) EXPECT_EQ(RedactSecrets(c.text, secrets), c.expected) << c.text;

  files.Folders.insert(kInstallPath);
  InstallLogFile log(files, clock, kInstallPath, "");
  log.AddSecret(kFirebirdAdminPassword);
  for (const std::string& line : ServerSetupScript(kInstallPath, "3.0")) log.Write(line);
  EXPECT_EQ(files.Files[kLogPath].find(kFirebirdAdminPassword), std::string::npos);
  EXPECT_NE(files.Files[kLogPath].find("/PASSWORD=********"), std::string::npos);
}

}  // namespace
}  // namespace ov
