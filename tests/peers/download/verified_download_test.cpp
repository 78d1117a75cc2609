// The download component with a verification hook: the SHA-256 it hands the hook, computed
// while the bytes were written, is the digest of the final file however that file came
// together (whole, cut and resumed, restarted from its first byte, resumed through a redirect,
// already whole in the part file), over HTTP from the fault server and over FTP from vsftpd,
// pure-ftpd and proftpd. A file the hook refuses never gets the final name, leaves an older
// file as it was, and is fetched afresh by the next start.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/file_digest.h"
#include "crypto/sha256.h"
#include "download/downloader.h"
#include "support/download_test_folder.h"
#include "support/fault_server.h"
#include "support/ftp_servers.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::FaultServer;
using testing::FtpServer;
using testing::FtpServerKind;
using testing::HttpFault;

// More than two receive blocks, so that hashing a resumed part file crosses block boundaries.
constexpr std::size_t kFileSize = 700000;
const char* const kName = "setup.bin";
const char* const kOldFile = "last year's installer, still good";

// Records every call of the verification hook and answers with `accept`.
class VerifyRecorder {
 public:
  void Attach(TDownloader& downloader) {
    downloader.SetOnVerifyFile([this](const std::string& path, const crypto::Sha256Digest& digest) {
      paths.push_back(path);
      digests.push_back(digest);
      return accept;
    });
  }

  std::vector<std::string> paths;
  std::vector<crypto::Sha256Digest> digests;
  bool accept = true;
};

// The start that just ran completed `name` with `content`, and the hook was asked once, with
// the final path and the SHA-256 of the final file's bytes.
void ExpectVerifiedFinalFile(const TDownloader& downloader, const DownloadTestFolder& folder,
                             const VerifyRecorder& hook, const std::string& content,
                             const std::string& label) {
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Completed)
      << label << ": " << downloader.LastResult().Detail;
  EXPECT_TRUE(folder.Read(kName) == content)
      << label << ": the final file is wrong (" << folder.Size(kName) << " bytes)";
  EXPECT_FALSE(folder.Exists(std::string(kName) + ".part")) << label;
  ASSERT_EQ(hook.digests.size(), 1u) << label << ": the hook was not asked exactly once";
  EXPECT_EQ(hook.paths[0], folder.File(kName)) << label;
  const std::optional<crypto::Sha256Digest> on_disk = crypto::Sha256OfFile(folder.File(kName));
  ASSERT_TRUE(on_disk) << label;
  EXPECT_EQ(crypto::ToHex(hook.digests[0]), crypto::ToHex(*on_disk))
      << label << ": the digest computed while receiving is not the final file's";
}

// A refused start: failed as Rejected with the received digest in its detail, no final file
// beyond the older one, no part file left to resume.
void ExpectRejected(const TDownloader& downloader, const DownloadTestFolder& folder,
                    const std::string& content, const std::string& label) {
  const TDownloadResult& result = downloader.LastResult();
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed) << label;
  EXPECT_EQ(result.Failure, TDownloadFailure::Rejected) << label;
  EXPECT_NE(result.Detail.find(crypto::ToHex(crypto::Sha256Of(content))), std::string::npos)
      << label << ": " << result.Detail;
  EXPECT_EQ(folder.Read(kName), kOldFile) << label << ": the older file was replaced";
  EXPECT_FALSE(folder.Exists(std::string(kName) + ".part")) << label << ": the refused bytes stay";
}

class VerifiedHttpDownload : public ::testing::Test {
 protected:
  VerifiedHttpDownload() : content_(DownloadPattern(kFileSize)), server_(content_) {
    downloader_.SetProtocolo(protHTTP);
    downloader_.SetDownloadDest(folder_.Path());
    downloader_.SetDownloadUrl(server_.Url("/files/setup.bin"));
    downloader_.SetDownloadNomeArq(kName);
    downloader_.Proxy().ProxyTimeout = 3000;
    hook_.Attach(downloader_);
  }

  void Fetch(HttpFault fault, std::int64_t n = 0) {
    server_.SetFault(fault, n);
    hook_.paths.clear();
    hook_.digests.clear();
    downloader_.StartDownload();
  }

  void Clean() {
    std::filesystem::remove(folder_.File(kName));
    std::filesystem::remove(folder_.File(std::string(kName) + ".part"));
  }

  std::string content_;
  DownloadTestFolder folder_;
  FaultServer server_;
  VerifyRecorder hook_;
  TDownloader downloader_;
};

TEST_F(VerifiedHttpDownload, DigestIsTheFinalFilesHoweverItCameTogether) {
  constexpr std::int64_t kWhatTheCutLeft = -1;
  struct Case {
    const char* label;
    std::size_t part;     // bytes in a part file left before (0: none)
    bool stale_part;      // the part file holds other bytes than the file's
    std::int64_t cut_at;  // a first start cut after this file byte (0: none)
    HttpFault fault;      // how the completing start is answered
    std::int64_t n;
    std::int64_t resumed;  // bytes of the part file the completing start kept
  } cases[] = {
      {"whole file", 0, false, 0, HttpFault::None, 0, 0},
      {"cut, then resumed", 0, false, 400000, HttpFault::None, 0, kWhatTheCutLeft},
      {"resumed from a part file", 300000, false, 0, HttpFault::None, 0, 300000},
      {"200 to a Range request restarts", 300000, true, 0, HttpFault::WholeForRange, 0, 0},
      {"416 restarts a part file of other bytes", 1000, true, 0, HttpFault::NoContentRange416, 0,
       0},
      {"part file already whole", kFileSize, false, 0, HttpFault::NoContentRange416, 0,
       static_cast<std::int64_t>(kFileSize)},
      {"resumed through a redirect", 300000, false, 0, HttpFault::Redirect, 302, 300000},
  };
  for (const Case& c : cases) {
    Clean();
    if (c.part > 0) {
      folder_.Write(std::string(kName) + ".part",
                    c.stale_part ? std::string(c.part, 'x') : content_.substr(0, c.part));
    }
    std::int64_t resumed = c.resumed;
    if (c.cut_at > 0) {
      Fetch(HttpFault::CloseAfter, c.cut_at);
      EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::ConnectionCut) << c.label;
      EXPECT_TRUE(hook_.digests.empty()) << c.label << ": a cut file was judged";
      resumed = folder_.Size(std::string(kName) + ".part");
      ASSERT_GT(resumed, 0) << c.label;
    }
    Fetch(c.fault, c.n);
    ExpectVerifiedFinalFile(downloader_, folder_, hook_, content_, c.label);
    EXPECT_EQ(downloader_.Engine().BytesResumed(), resumed) << c.label;
  }
}

TEST_F(VerifiedHttpDownload, RefusedFileIsDeletedAndFetchedAfresh) {
  hook_.accept = false;
  for (const std::size_t part : {std::size_t{0}, std::size_t{300000}}) {
    const std::string label = "part file of " + std::to_string(part) + " bytes";
    Clean();
    folder_.Write(kName, kOldFile);
    if (part > 0) folder_.Write(std::string(kName) + ".part", content_.substr(0, part));
    Fetch(HttpFault::None);
    EXPECT_EQ(hook_.digests.size(), 1u) << label;
    ExpectRejected(downloader_, folder_, content_, label);
  }
  hook_.accept = true;
  Fetch(HttpFault::None);
  EXPECT_EQ(server_.LastRequest().find("Range:"), std::string::npos)
      << "the start after a refusal resumed the refused bytes";
  ExpectVerifiedFinalFile(downloader_, folder_, hook_, content_, "after the refusal");
}

// Without a hook nothing is asked and the file is finished as before.
TEST_F(VerifiedHttpDownload, NoHookNoVerification) {
  downloader_.SetOnVerifyFile(nullptr);
  folder_.Write(std::string(kName) + ".part", content_.substr(0, 1000));
  Fetch(HttpFault::None);
  EXPECT_TRUE(hook_.digests.empty());
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  EXPECT_TRUE(folder_.Read(kName) == content_);
}

class VerifiedFtpDownload : public ::testing::TestWithParam<FtpServerKind> {
 protected:
  void Prepare(const FtpServer& server, std::size_t size) {
    content_ = DownloadPattern(size);
    std::ofstream(std::filesystem::path(server.Info().root) / kName, std::ios::binary) << content_;
    downloader_.SetProtocolo(protFTP);
    downloader_.SetDownloadDest(folder_.Path());
    downloader_.SetDownloadUrl(std::string("ftp://unused.invalid/") + kName);
    TDownloaderFTP ftp;
    ftp.FtpHost = server.Info().host;
    ftp.FtpPort = std::to_string(server.Info().port);
    ftp.FtpTimeout = 5000;
    downloader_.SetFTP(ftp);
    hook_.Attach(downloader_);
  }

  void Fetch() {
    hook_.paths.clear();
    hook_.digests.clear();
    downloader_.StartDownload();
  }

  std::string content_;
  DownloadTestFolder folder_;
  VerifyRecorder hook_;
  TDownloader downloader_;
};

// A transfer paused once some of it is on disk (the data connection closed mid-file), then
// resumed with REST; then a part file longer than the server's file, which restarts it.
TEST_P(VerifiedFtpDownload, DigestIsTheFinalFilesAfterResumeAndRestart) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server, 2 * 1024 * 1024);
  downloader_.SetOnHookMonitor([this](TBlockSocket&, std::int32_t, std::int32_t done, double,
                                      std::uint16_t, std::uint16_t, std::uint16_t) {
    if (done > 0 && downloader_.DownloadStatus() != stPause) downloader_.SetDownloadStatus(stPause);
  });
  Fetch();
  downloader_.SetOnHookMonitor(nullptr);
  ASSERT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Paused) << server->LogText();
  EXPECT_TRUE(hook_.digests.empty()) << "a paused file was judged";
  const std::string kept = folder_.Read(std::string(kName) + ".part");
  ASSERT_TRUE(!kept.empty() && kept.size() < content_.size() &&
              content_.compare(0, kept.size(), kept) == 0)
      << kept.size() << " bytes kept";

  Fetch();
  EXPECT_EQ(downloader_.Engine().BytesResumed(), static_cast<std::int64_t>(kept.size()));
  ExpectVerifiedFinalFile(downloader_, folder_, hook_, content_, "paused, then resumed");

  std::filesystem::remove(folder_.File(kName));
  folder_.Write(std::string(kName) + ".part", content_ + std::string(1000, 'x'));
  Fetch();
  ExpectVerifiedFinalFile(downloader_, folder_, hook_, content_, "restarted");
}

TEST_P(VerifiedFtpDownload, RefusedFileLeavesTheOlderOne) {
  OV_START_FTP_SERVER(server, GetParam(), false);
  Prepare(*server, kFileSize);
  folder_.Write(kName, kOldFile);
  folder_.Write(std::string(kName) + ".part", content_.substr(0, 300000));
  hook_.accept = false;
  Fetch();
  EXPECT_EQ(hook_.digests.size(), 1u);
  ExpectRejected(downloader_, folder_, content_, server->LogText());
}

INSTANTIATE_TEST_SUITE_P(Servers, VerifiedFtpDownload,
                         ::testing::ValuesIn(testing::kFtpServerKinds), testing::FtpServerTestName);

}  // namespace
}  // namespace ov
