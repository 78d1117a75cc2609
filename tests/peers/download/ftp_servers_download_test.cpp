// The FTP download driver against real vsftpd, pure-ftpd and proftpd on loopback: a whole file,
// a given name, resumes from part files shorter than, as long as and longer than the server's
// file, a local user's folders and escaped names, a refused logon, a missing file and a URL
// without a file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "support/download_test_folder.h"
#include "support/ftp_servers.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::FtpServer;
using testing::FtpServerKind;

class FtpDownload : public ::testing::TestWithParam<FtpServerKind> {
 protected:
  void Prepare(const FtpServer& server) {
    content_ = DownloadPattern(700000);
    std::filesystem::create_directories(std::filesystem::path(server.Info().root) / "pub");
    std::ofstream(std::filesystem::path(server.Info().root) / "pub" / "setup.rar", std::ios::binary)
        << content_;
    downloader_.SetProtocolo(protFTP);
    downloader_.SetDownloadDest(folder_.Path());
    TDownloaderFTP ftp;
    ftp.FtpHost = server.Info().host;
    ftp.FtpPort = std::to_string(server.Info().port);
    ftp.FtpUser = "anonymous";
    ftp.FtpPass = "test@";
    ftp.FtpTimeout = 5000;
    downloader_.SetFTP(ftp);
    downloader_.SetOnHookStatus(
        [this](TBlockSocket&, THookSocketReason reason, std::int32_t, std::int32_t) {
          if (reason == HR_SocketClose) ++closes_;
        });
  }

  void Fetch(const std::string& url, const std::string& name = "") {
    // The host in the URL plays no part: server and logon come from the FTP settings.
    downloader_.SetDownloadUrl("ftp://unused.invalid" + url);
    downloader_.SetDownloadNomeArq(name);
    downloader_.StartDownload();
  }

  std::string content_;
  DownloadTestFolder folder_;
  int closes_ = 0;
  TDownloader downloader_;
};

TEST_P(FtpDownload, WholeFile) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  Fetch("/pub/setup.rar");
  EXPECT_TRUE(folder_.Read("setup.rar") == content_) << server->LogText();
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
  EXPECT_EQ(closes_, 2) << "after the data and after the final reply";
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  // A given name is the local name.
  Fetch("/pub/setup.rar", "chosen.bin");
  EXPECT_TRUE(folder_.Read("chosen.bin") == content_);
}

TEST_P(FtpDownload, ResumesAtThePartFilesSize) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  folder_.Write("setup.rar.part", content_.substr(0, 4096));
  Fetch("/pub/setup.rar");
  EXPECT_EQ(downloader_.Engine().BytesResumed(), 4096);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_) << "resumed file differs";
}

// A part file as long as the server's file, or longer, is no beginning to resume from: the
// file comes afresh. Before, a REST beyond the end brought nothing and the part file was
// taken for the finished file.
TEST_P(FtpDownload, PartFileNotShorterThanTheServersFileStartsAfresh) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  for (const std::string& part : {content_, content_ + std::string(150000, 'x')}) {
    folder_.Write("setup.rar.part", part);
    Fetch("/pub/setup.rar");
    EXPECT_TRUE(folder_.Read("setup.rar") == content_) << part.size() << " bytes of part file";
    EXPECT_FALSE(folder_.Exists("setup.rar.part"));
    EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  }
}

// A local user's URL: the folders are entered one by one from the login folder and the names
// are percent-decoded.
TEST_P(FtpDownload, LocalUserFoldersAndEscapedNames) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  const auto folder = std::filesystem::path(server->Info().root) / "sub" / "two words";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "f x.bin", std::ios::binary) << content_;
  downloader_.FTP().FtpUser = server->Info().user;
  downloader_.FTP().FtpPass = server->Info().password;
  Fetch("/sub/two%20words/f%20x.bin");
  EXPECT_TRUE(folder_.Read("f x.bin") == content_) << server->LogText();
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
}

TEST_P(FtpDownload, RefusedLogon) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  downloader_.FTP().FtpUser = server->Info().user;
  downloader_.FTP().FtpPass = "wrong password";
  downloader_.FTP().FtpTimeout = 15000;  // pure-ftpd waits a few seconds before its 530
  try {
    Fetch("/pub/setup.rar");
    ADD_FAILURE() << "no error";
  } catch (const EDownloadError& error) {
    EXPECT_STREQ(error.what(), "Não foi possível efetuar o login!");
  }
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
  const TDownloadResult& result = downloader_.LastResult();
  EXPECT_EQ(result.Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(result.ReplyCode, 530);
  EXPECT_EQ(result.Detail, "the FTP logon failed");
}

TEST_P(FtpDownload, MissingFileLeavesNoPartFile) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  Fetch("/pub/nothing.rar");
  EXPECT_EQ(downloader_.Engine().ResultCode(), 550);
  EXPECT_FALSE(folder_.Exists("nothing.rar.part")) << "no byte came: no part file stays";
  EXPECT_FALSE(folder_.Exists("nothing.rar"));
  EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(downloader_.LastResult().ReplyCode, 550);
}

TEST_P(FtpDownload, UrlWithoutAFileName) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server);
  try {
    Fetch("/pub/");
    ADD_FAILURE() << "no error";
  } catch (const EDownloadError& error) {
    EXPECT_STREQ(error.what(), "File To Save not found");
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpDownload, ::testing::ValuesIn(testing::kFtpServerKinds),
                         testing::FtpServerTestName);

}  // namespace
}  // namespace ov
