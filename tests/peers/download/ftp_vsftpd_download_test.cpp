// The FTP download driver against a real vsftpd on loopback: a whole file, a resume, a refused
// logon, a missing file and a URL without a file name.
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

// Fixture for tests that each start their own vsftpd and then call Prepare before any Fetch,
// because Prepare writes the served file and configures downloader_; settings changed through
// FTP() after Prepare override its defaults.
class VsftpdDownload : public ::testing::Test {
 protected:
  // Serves content_ as pub/setup.rar under the server's root, and points downloader_ at the test
  // folder and at the server's host and port with an anonymous logon and a 5000 timeout.
  void Prepare(const FtpServer& server) {
    content_ = DownloadPattern(700000);
    std::filesystem::create_directories(std::filesystem::path(server.Info().root) / "pub");
    std::ofstream(std::filesystem::path(server.Info().root) / "pub" / "setup.rar",
                  std::ios::binary)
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
    downloader_.SetOnHookStatus([this](TBlockSocket&, THookSocketReason reason, std::int32_t,
                                       std::int32_t) {
      // Only HR_SocketClose reasons are counted, so closes_ sums the connections closed across
      // every Fetch of one test.
      if (reason == HR_SocketClose) ++closes_;
    });
  }

  // An empty name leaves the local name to the downloader, which WholeFile shows takes it from the
  // URL: /pub/setup.rar gives setup.rar.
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

TEST_F(VsftpdDownload, WholeFile) {
  OV_START_FTP_SERVER(server, FtpServerKind::Vsftpd, false);
  Prepare(*server);
  Fetch("/pub/setup.rar");
  EXPECT_TRUE(folder_.Read("setup.rar") == content_) << server->LogText();
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
  // Checked before the second Fetch, so only the first download's closes are counted here.
  EXPECT_EQ(closes_, 2) << "after the data and after the final reply";
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  // A given name is the local name.
  Fetch("/pub/setup.rar", "chosen.bin");
  EXPECT_TRUE(folder_.Read("chosen.bin") == content_);
}

TEST_F(VsftpdDownload, ResumesAtThePartFilesSize) {
  OV_START_FTP_SERVER(server, FtpServerKind::Vsftpd, false);
  Prepare(*server);
  // The part file holds the first 4096 bytes of the real file, so resuming must start at offset
  // 4096 and append the rest for the result to equal content_.
  folder_.Write("setup.rar.part", content_.substr(0, 4096));
  Fetch("/pub/setup.rar");
  EXPECT_EQ(downloader_.Engine().BytesResumed(), 4096);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_) << "resumed file differs";
}

TEST_F(VsftpdDownload, RefusedLogon) {
  OV_START_FTP_SERVER(server, FtpServerKind::Vsftpd, false);
  Prepare(*server);
  // The server's local user with a wrong password makes the server refuse the logon rather than
  // fail on the file.
  downloader_.FTP().FtpUser = server->Info().user;
  downloader_.FTP().FtpPass = "wrong password";
  // StartDownload is expected to throw EDownloadError; if it returns, ADD_FAILURE marks the test
  // failed and the part-file check below still runs.
  try {
    Fetch("/pub/setup.rar");
    ADD_FAILURE() << "no error";
  } catch (const EDownloadError& error) {
    EXPECT_STREQ(error.what(), "Não foi possível efetuar o login!");
  }
  // The logon fails before any transfer, so no part file may be created.
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
}

TEST_F(VsftpdDownload, MissingFileLeavesNoPartFile) {
  OV_START_FTP_SERVER(server, FtpServerKind::Vsftpd, false);
  Prepare(*server);
  Fetch("/pub/nothing.rar");
  // 550 is the FTP reply for a file that is not available; the engine keeps the server's last
  // reply code.
  EXPECT_EQ(downloader_.Engine().ResultCode(), 550);
  EXPECT_FALSE(folder_.Exists("nothing.rar.part")) << "no byte came: no part file stays";
  EXPECT_FALSE(folder_.Exists("nothing.rar"));
  EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(downloader_.LastResult().ReplyCode, 550);
}

// A URL ending in a slash names a folder and gives no file name, and no name is passed to Fetch,
// so there is nothing to save under.
TEST_F(VsftpdDownload, UrlWithoutAFileName) {
  OV_START_FTP_SERVER(server, FtpServerKind::Vsftpd, false);
  Prepare(*server);
  try {
    Fetch("/pub/");
    ADD_FAILURE() << "no error";
  } catch (const EDownloadError& error) {
    EXPECT_STREQ(error.what(), "File To Save not found");
  }
}

}  // namespace
}  // namespace ov
