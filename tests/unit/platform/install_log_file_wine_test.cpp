/*
 * Checks InstallLogFile and Win32FileAppender against the real Windows file system. Each entry is
 * appended as a timestamped CRLF line, and a byte order mark is written only when a file starts
 * empty. An entry that could not reach the main log, because the install folder did not exist yet,
 * is written there later, so the main log and the extra log end up the same. LastError(index)
 * reports the last failure of each log file separately.
 */
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "installer/install_log_file.h"
#include "net/unicode.h"
#include "platform/win32/win32_file_appender.h"
#include "platform/win32/win32_local_clock.h"
#include "unit/platform/wine_helpers.h"

namespace ov {
namespace {

// The UTF-8 byte order mark, three bytes long.
const std::string kBom = "\xEF\xBB\xBF";

// Counts occurrences that may overlap, because each search restarts one character past the last
// hit: "aaa" holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Two InstallLogFile objects on one folder stand for two installer runs, so the second run must
// append without adding a second mark.
TEST(InstallLogFileOnDisk, AppendsAcrossRunsWithOneByteOrderMarkAndTheAccents) {
  // A folder whose name has accents too, as a customer's may.
  const std::string folder = test::MakeTempFolder() + "Instalação Loja\\";
  ASSERT_TRUE(CreateDirectoryW(Widen(folder).c_str(), nullptr));
  Win32FileAppender files;
  Win32LocalClock clock;
  {
    // An empty fourth argument gives no extra log file; the last test passes a path there.
    InstallLogFile first_run(files, clock, folder, "");
    first_run.Write("Configurando arquivo de configuração.");
    first_run.Write("Instalação concluida com sucesso.");
    EXPECT_EQ(first_run.LastError(0), 0);
  }
  {
    InstallLogFile second_run(files, clock, folder, "");
    second_run.Write("Atenção!!!");
  }
  // The main log is always named instalacao.log inside the folder given.
  const std::string bytes = test::ReadWholeFile(folder + "instalacao.log");
  // rfind with position 0 tests whether the file starts with the mark.
  ASSERT_EQ(bytes.rfind(kBom, 0), 0u);
  EXPECT_EQ(Count(bytes, kBom), 1u);
  const std::regex layout(
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Configurando arquivo de "
      "configura\xC3\xA7\xC3\xA3o\\.\r\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Instala\xC3\xA7\xC3\xA3o concluida com "
      "sucesso\\.\r\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Aten\xC3\xA7\xC3\xA3o!!!\r\n");
  // The regex must match everything after the mark, so the three entries must be in write order
  // across both runs, each with a date, a time, the message and CRLF.
  EXPECT_TRUE(std::regex_match(bytes.substr(3), layout)) << bytes;

  // The local time of the entries is today's.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char today[16];
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  // The first ten characters after the mark are the first entry's date, compared with
  // GetLocalTime, so the stamps use local time, not UTC.
  EXPECT_EQ(bytes.substr(3, 10), today);
}

TEST(InstallLogFileOnDisk, ByteOrderMarkGoesOnlyIntoAnEmptyFile) {
  const std::string folder = test::MakeTempFolder();
  test::WriteWholeFile(folder + "vazio.log", "");
  test::WriteWholeFile(folder + "antigo.log", "linha antiga\r\n");
  Win32FileAppender files;
  // The third argument is written only when the file is empty; 0 means the append succeeded.
  EXPECT_EQ(files.Append(folder + "vazio.log", "a\r\n", kBom), 0);
  EXPECT_EQ(files.Append(folder + "antigo.log", "b\r\n", kBom), 0);
  EXPECT_EQ(test::ReadWholeFile(folder + "vazio.log"), kBom + "a\r\n");
  EXPECT_EQ(test::ReadWholeFile(folder + "antigo.log"), "linha antiga\r\nb\r\n");
}

TEST(InstallLogFileOnDisk, EntriesWaitForTheFolderAndASecondFileGetsThemToo) {
  const std::string base = test::MakeTempFolder();
  const std::string install_path = base + "Ovilar_Conserto\\";
  const std::string extra = base + "copia.log";
  Win32FileAppender files;
  Win32LocalClock clock;
  InstallLogFile log(files, clock, install_path, extra);
  log.Write("Argumentos: /VERYSILENT /ACEITO /LOG=\"" + extra + "\"");
  // The install folder does not exist yet, so the main log fails with ERROR_PATH_NOT_FOUND while
  // the extra file in the base folder is written.
  EXPECT_EQ(log.LastError(0), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(log.LastError(1), 0);
  ASSERT_TRUE(CreateDirectoryW(Widen(install_path).c_str(), nullptr));
  log.Write("Criando pasta de instalação");
  const std::string main_log = test::ReadWholeFile(install_path + "instalacao.log");
  EXPECT_EQ(main_log, test::ReadWholeFile(extra));
  // A count of one shows the held entry reached the main log once, not once per later write.
  EXPECT_EQ(Count(main_log, "Argumentos:"), 1u);
  EXPECT_NE(main_log.find("Criando pasta de instala\xC3\xA7\xC3\xA3o\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ov

#endif
