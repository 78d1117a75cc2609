// THTTPSend over TLS against nginx with a CA the test makes: a kept-alive connection carries
// several requests, and an https URL through an HTTP proxy is a CONNECT tunnel whose TLS checks
// the target's name, not the proxy's. A server that drips its answer's record byte by byte
// cannot hold the client past the response head's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "net/ssl_client.h"
#include "net/tcp_block_socket.h"
#include "protocols/http_send.h"
#include "support/nginx_server.h"
#include "support/proxy_servers.h"
#include "support/requirements.h"
#include "support/test_pki.h"

namespace ov {
namespace {

using testing::NginxServer;
using testing::TestPki;

class HttpsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_REQUIRE_PROGRAM(nginx, NginxServer::ProgramName(), "nginx-light");
    std::string error;
    pki_ = TestPki::Make(&error);
    ASSERT_NE(pki_, nullptr) << error;
    server_ = NginxServer::StartTls(nginx, pki_->UnixPath("good.pem"), pki_->UnixPath("leaf.key"),
                                    &error);
    ASSERT_NE(server_, nullptr) << error;
    for (const char* name : {"a.txt", "b.txt"}) {
      std::ofstream(server_->Root() + "/" + name, std::ios::binary) << "file " << name;
    }
    DefaultCertCA = pki_->Read("ca.pem");
  }
  void TearDown() override { DefaultCertCA.clear(); }

  std::unique_ptr<TestPki> pki_;
  std::unique_ptr<NginxServer> server_;
};

TEST_F(HttpsClient, KeptAliveConnectionCarriesSeveralRequests) {
  THTTPSend http;
  http.Protocol = "1.1";
  for (const char* name : {"a.txt", "b.txt", "a.txt"}) {
    http.Clear();
    ASSERT_TRUE(http.HTTPMethod("GET", server_->Url(std::string("/") + name)))
        << http.Sock().LastErrorDesc();
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(http.Document().Data(), std::string("file ") + name);
  }
  // nginx logs its connection number first: all three came over one connection.
  const std::string log = server_->AccessLog();
  const std::string first = log.substr(0, log.find(' '));
  EXPECT_EQ(log, first + " GET /a.txt HTTP/1.1\n" + first + " GET /b.txt HTTP/1.1\n" + first +
                     " GET /a.txt HTTP/1.1\n");
}

TEST_F(HttpsClient, ThroughAProxyTunnel) {
  OV_REQUIRE_PROGRAM(tinyproxy, testing::ProxyProgramName("tinyproxy"), "tinyproxy");
  std::string error;
  const auto proxy = testing::StartTunnelProxy(tinyproxy, server_->Port(), &error);
  ASSERT_NE(proxy, nullptr) << error;
  THTTPSend http;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = proxy->PortText();
  ASSERT_TRUE(http.HTTPMethod("GET", server_->Url("/a.txt"))) << http.Sock().LastErrorDesc();
  EXPECT_TRUE(http.Sock().HTTPTunnel());
  EXPECT_EQ(http.ResultCode(), 200);
  EXPECT_EQ(http.Document().Data(), "file a.txt");
}

// The status line comes at once, then the rest of the head as a record dripped byte by byte:
// every byte comes within the TLS wait, so only the head's own deadline ends the read.
TEST(HttpsDrippingServer, HeadDeadlineEndsARecordDrippedByteByByte) {
  OV_REQUIRE_PROGRAM(python3, testing::ProxyProgramName("python3"), "python3");
  if (python3.rfind("Z:", 0) == 0) python3.erase(0, 2);  // started as a Unix program
  std::string error;
  const auto pki = TestPki::Make(&error);
  ASSERT_NE(pki, nullptr) << error;
  const auto server = testing::DaemonProcess::Start(
      {python3, testing::SourceDir() + "/tests/support/tls_drip_server.py",
       pki->UnixPath("good.pem"), pki->UnixPath("leaf.key"), "{port}"},
      "", &error);
  ASSERT_NE(server, nullptr) << error;
  DefaultCertCA = pki->Read("ca.pem");
  THTTPSend http;
  http.Timeout = 60000;
  http.HeadTimeout = 1500;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.HTTPMethod("GET", "https://localhost:" + server->PortText() + "/"));
  const auto took = std::chrono::steady_clock::now() - start;
  DefaultCertCA.clear();
  EXPECT_EQ(http.Sock().LastError(), 10060) << http.Sock().LastErrorDesc();
  EXPECT_LT(took, std::chrono::seconds(6));
}

}  // namespace
}  // namespace ov
