// The download component over HTTPS against nginx with a CA the test makes: whole files and
// resumes arrive byte for byte, while an untrusted server, a body that is cut or not framed,
// and a redirect out of TLS never give a file its final name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "net/ssl_client.h"
#include "support/download_test_folder.h"
#include "support/nginx_server.h"
#include "support/requirements.h"
#include "support/scripted_peer.h"
#include "support/test_pki.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::NginxServer;
using testing::ScriptedPeer;
using testing::TestPki;

// SetUp finds nginx, makes a test PKI and installs its CA in the global DefaultCertCA; TearDown
// clears it so no later test inherits that trust.
class HttpsDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    nginx_ = testing::FindProgram(NginxServer::ProgramName());
    // A missing nginx fails the test in CI and skips it elsewhere; FAIL returns from SetUp, so the
    // skip is not reached in CI.
    if (nginx_.empty()) {
      if (testing::RunningInCi()) FAIL() << "nginx is missing (Debian package nginx-light)";
      GTEST_SKIP() << "nginx is missing: run scripts/setup (Debian package nginx-light)";
    }
    std::string error;
    pki_ = TestPki::Make(&error);
    ASSERT_NE(pki_, nullptr) << error;
    DefaultCertCA = pki_->Read("ca.pem");
    content_ = DownloadPattern(300000);
    downloader_.SetProtocolo(protHTTP);
    downloader_.SetDownloadDest(folder_.Path());
  }
  void TearDown() override { DefaultCertCA.clear(); }

  // Starts an nginx over TLS with the given certificate chain and the PKI's leaf.key, adding extra
  // to its configuration. Uses EXPECT_NE because gtest's ASSERT macros only work in functions
  // returning void; callers check the result for null.
  std::unique_ptr<NginxServer> Serve(const std::string& chain, const std::string& extra = "") {
    std::string error;
    auto server = NginxServer::StartTls(nginx_, pki_->UnixPath(chain), pki_->UnixPath("leaf.key"),
                                        &error, extra);
    EXPECT_NE(server, nullptr) << error;
    // The file is written only when a server started, and every caller asserts on the returned
    // pointer.
    if (server) std::ofstream(server->Root() + "/setup.rar", std::ios::binary) << content_;
    return server;
  }

  void Fetch(const std::string& url) {
    downloader_.SetDownloadUrl(url);
    downloader_.SetDownloadNomeArq("setup.rar");
    downloader_.StartDownload();
  }

  std::string nginx_;
  std::unique_ptr<TestPki> pki_;
  std::string content_;
  DownloadTestFolder folder_;
  TDownloader downloader_;
};

TEST_F(HttpsDownload, NewFileAndResume) {
  const auto server = Serve("good.pem");
  ASSERT_NE(server, nullptr);
  Fetch(server->Url("/setup.rar"));
  EXPECT_EQ(downloader_.Engine().ResultCode(), 200);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));

  // Removing the first download's result makes the resume below produce setup.rar anew.
  std::filesystem::remove(folder_.File("setup.rar"));
  // 70000 of the real file's bytes, so the server must answer 206 with the rest and the engine
  // must count 70000 bytes resumed.
  folder_.Write("setup.rar.part", content_.substr(0, 70000));
  Fetch(server->Url("/setup.rar"));
  EXPECT_EQ(downloader_.Engine().ResultCode(), 206);
  EXPECT_EQ(downloader_.Engine().BytesResumed(), 70000);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
}

TEST_F(HttpsDownload, UntrustedServerGivesNoFile) {
  const auto server = Serve("unknown-chain.pem");
  ASSERT_NE(server, nullptr);
  Fetch(server->Url("/setup.rar"));
  EXPECT_FALSE(folder_.Exists("setup.rar"));
  // A missing or empty part file both pass; what matters is that no byte was received.
  EXPECT_LE(folder_.Size("setup.rar.part"), 0);
  // An empty access log shows the connection ended in the TLS handshake, before any HTTP request.
  EXPECT_EQ(server->AccessLog(), "");  // no request went out
  EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::TlsFailed);
  EXPECT_EQ(downloader_.LastResult().ErrorCode, 10091);
  EXPECT_EQ(downloader_.LastResult().Detail, "untrusted certificate");
}

// nginx relays what a scripted origin sends; over TLS a body must prove its own end.
TEST_F(HttpsDownload, CutOrUnframedBodyStaysPart) {
  // Each case is an origin reply head whose body the origin ends early: one declares 300000 bytes
  // and sends 100000, the other declares no length, so only the closed connection ends its body.
  struct Case {
    const char* name;
    std::string head;
  };
  const Case cases[] = {
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n"},
      {"no length", "HTTP/1.0 200 OK\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedPeer origin;
    // The origin waits for the end of the request head, sends the head and the first 100000 bytes,
    // then closes.
    origin.ReceiveUntil("\r\n\r\n").Send(c.head + content_.substr(0, 100000)).Close().Start();
    const auto server =
        Serve("good.pem", "location / { proxy_pass http://127.0.0.1:" + origin.PortText() +
                              "; proxy_buffering off; }\n"
                              "chunked_transfer_encoding off;");
    ASSERT_NE(server, nullptr);
    Fetch(server->Url("/setup.rar"));
    EXPECT_FALSE(folder_.Exists("setup.rar")) << c.name;
    const std::string part = folder_.Read("setup.rar.part");
    // The part file may hold at most what the origin sent, and those bytes must be the file's own
    // beginning.
    EXPECT_LE(part.size(), 100000u) << c.name;
    EXPECT_TRUE(part == content_.substr(0, part.size())) << c.name;
    // Removing the part file keeps the next case from resuming from it.
    std::filesystem::remove(folder_.File("setup.rar.part"));
  }
}

// The server goes silent in the middle of the body: the download ends at the client's timeout.
TEST_F(HttpsDownload, StallInTheBodyEndsAtTheTimeout) {
  ScriptedPeer origin;
  // The origin sends 100000 of the 300000 declared bytes and then neither sends more nor closes.
  origin.ReceiveUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + content_.substr(0, 100000))
      .Stall()
      .Start();
  const auto server =
      Serve("good.pem", "location / { proxy_pass http://127.0.0.1:" + origin.PortText() +
                            "; proxy_buffering off; }");
  ASSERT_NE(server, nullptr);
  // The test relies on this 1500 ms timeout to end the stalled read; the 8-second bound below
  // fails the test if it does not.
  downloader_.Proxy().ProxyTimeout = 1500;
  const auto start = std::chrono::steady_clock::now();
  Fetch(server->Url("/setup.rar"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(folder_.Exists("setup.rar"));
  const std::string part = folder_.Read("setup.rar.part");
  EXPECT_LE(part.size(), 100000u);
  EXPECT_TRUE(part == content_.substr(0, part.size()));
}

TEST_F(HttpsDownload, RedirectToPlainHttpIsRefused) {
  std::string error;
  const auto plain = NginxServer::Start(nginx_, &error);
  ASSERT_NE(plain, nullptr) << error;
  std::ofstream(plain->Root() + "/setup.rar", std::ios::binary) << content_;
  // The TLS server answers /go with a 302 to the plain-HTTP URL of the second nginx, which serves
  // the same file.
  const auto server =
      Serve("good.pem", "location = /go { return 302 " + plain->Url("/setup.rar") + "; }");
  ASSERT_NE(server, nullptr);
  Fetch(server->Url("/go"));
  EXPECT_FALSE(folder_.Exists("setup.rar"));
  // An empty log on the plain server shows the redirect was refused before any request was sent
  // there.
  EXPECT_EQ(plain->AccessLog(), "");  // nothing was asked of the plain server
}

}  // namespace
}  // namespace ov
