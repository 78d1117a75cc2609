// The download component against the HTTP servers users have: nginx, Apache and lighttpd on
// loopback with the test's own configuration. Each must give the exact file for a new download,
// a resume, a part file that is already whole (Apache's 416 carries no Content-Range), every
// redirect code and paths with spaces and non-ASCII characters, and leave a part file alone on
// a 404. Through an nginx proxy whose upstream dies mid-body the old file survives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "support/download_test_folder.h"
#include "support/fault_server.h"
#include "support/nginx_server.h"
#include "support/requirements.h"
#include "support/web_servers.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::WebServer;
using testing::WebServerKind;

std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServerMatrix : public ::testing::TestWithParam<WebServerKind> {
 protected:
  void SetUp() override {
    OV_REQUIRE_PROGRAM(program, testing::WebServerProgram(GetParam()),
                       testing::WebServerPackage(GetParam()));
    std::string error;
    server_ = WebServer::Start(GetParam(), program, &error);
    ASSERT_NE(server_, nullptr) << error;
    content_ = DownloadPattern(100000);
    for (const std::string name : {"setup.rar", "file with spaces.bin", "a\xC3\xA7\xC3\xA3o.bin"}) {
      std::ofstream(Utf8Path(server_->Root() + "/" + name), std::ios::binary) << content_;
    }
    downloader_.SetProtocolo(protHTTP);
    downloader_.SetDownloadDest(folder_.Path());
  }

  void Fetch(const std::string& path, const std::string& name) {
    downloader_.SetDownloadUrl(server_->Url(path));
    downloader_.SetDownloadNomeArq(name);
    downloader_.StartDownload();
  }

  void ExpectCompleted(const std::string& name, const std::string& label) {
    const std::filesystem::path file = Utf8Path(folder_.Path()) / Utf8Path(name);
    EXPECT_TRUE(ReadFile(file) == content_) << label;
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(folder_.Path()) / Utf8Path(name + ".part")))
        << label;
    EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed) << label;
    std::filesystem::remove(file);
  }

  std::unique_ptr<WebServer> server_;
  std::string content_;
  DownloadTestFolder folder_;
  TDownloader downloader_;
};

TEST_P(ServerMatrix, NewResumedAndWholePartFiles) {
  Fetch("/setup.rar", "setup.rar");
  ExpectCompleted("setup.rar", "new file");
  folder_.Write("setup.rar.part", content_.substr(0, 4096));
  Fetch("/setup.rar", "setup.rar");
  ExpectCompleted("setup.rar", "resumed");
  folder_.Write("setup.rar.part", content_);
  Fetch("/setup.rar", "setup.rar");
  ExpectCompleted("setup.rar", "part file already whole");
}

TEST_P(ServerMatrix, MissingFileLeavesThePartFileAlone) {
  folder_.Write("gone.rar.part", "kept bytes");
  Fetch("/gone.rar", "gone.rar");
  EXPECT_EQ(folder_.Read("gone.rar.part"), "kept bytes");
  EXPECT_FALSE(folder_.Exists("gone.rar"));
  EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(downloader_.LastResult().ReplyCode, 404);
}

TEST_P(ServerMatrix, EveryRedirectCode) {
  for (const int code : {301, 302, 303, 307, 308}) {
    Fetch("/r" + std::to_string(code), "r.bin");
    ExpectCompleted("r.bin", "redirect " + std::to_string(code));
  }
}

TEST_P(ServerMatrix, SpacesAndNonAsciiInThePath) {
  Fetch("/file with spaces.bin", "");
  ExpectCompleted("file with spaces.bin", "raw spaces");
  Fetch("/file%20with%20spaces.bin", "");
  ExpectCompleted("file with spaces.bin", "escaped spaces");
  Fetch("/a\xC3\xA7\xC3\xA3o.bin", "");
  ExpectCompleted("a\xC3\xA7\xC3\xA3o.bin", "UTF-8 name");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerMatrix, ::testing::ValuesIn(testing::kWebServerKinds),
                         testing::WebServerTestName);

// nginx in front of an upstream that dies inside a chunked body: the client's chunked answer
// lacks its last chunk, so the cut shows and the old file stays; a whole upstream answer
// finishes the file.
TEST(ProxiedDownload, UpstreamCutMidBodyNeverReplacesTheOldFile) {
  OV_REQUIRE_PROGRAM(nginx, testing::NginxServer::ProgramName(), "nginx-light");
  const std::string content = DownloadPattern(200000);
  testing::FaultServer upstream(content);
  const std::string upstream_root = upstream.Url("/");
  std::string error;
  auto proxy = testing::NginxServer::Start(
      nginx, &error,
      "location /proxied/ { proxy_pass " + upstream_root + "; proxy_http_version 1.1; }");
  ASSERT_NE(proxy, nullptr) << error;
  DownloadTestFolder folder;
  folder.Write("setup.rar", "last year's file");
  TDownloader downloader;
  downloader.SetProtocolo(protHTTP);
  downloader.SetDownloadDest(folder.Path());
  downloader.SetDownloadUrl(proxy->Url("/proxied/setup.rar"));
  downloader.SetDownloadNomeArq("setup.rar");
  upstream.SetFault(testing::HttpFault::ChunkedCutInside, 120000);
  downloader.StartDownload();
  EXPECT_EQ(folder.Read("setup.rar"), "last year's file");
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Failed);
  upstream.SetFault(testing::HttpFault::ChunkedTrailers);
  downloader.StartDownload();
  EXPECT_TRUE(folder.Read("setup.rar") == content);
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Completed);
}

}  // namespace
}  // namespace ov
