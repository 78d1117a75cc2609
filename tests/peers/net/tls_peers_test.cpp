// The platform's TLS plug-in (OpenSSL natively, SChannel under Wine) against nginx with a PKI
// the test makes: good certificates pass, every kind of bad one fails closed with its reason,
// old protocol versions are refused, and a silent server cannot hold a handshake past its
// budget or past a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp_block_socket.h"
#include "support/nginx_server.h"
#include "support/requirements.h"
#include "support/scripted_peer.h"
#include "support/test_pki.h"

namespace ov {
namespace {

using testing::NginxServer;
using testing::ScriptedPeer;
using testing::TestPki;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kSysNotReady = 10091;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TlsPeers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    pki_ = TestPki::Make(&error).release();
    if (pki_ == nullptr) pki_error_ = error;
  }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }

  void SetUp() override { ASSERT_NE(pki_, nullptr) << pki_error_; }

  // nginx over TLS with `chain` (a file of the PKI) as its certificate chain.
  std::unique_ptr<NginxServer> Serve(const std::string& chain, const std::string& extra = "") {
    nginx_ = testing::FindProgram(NginxServer::ProgramName());
    if (nginx_.empty()) return nullptr;
    std::string error;
    auto server = NginxServer::StartTls(nginx_, pki_->UnixPath(chain), pki_->UnixPath("leaf.key"),
                                        &error, extra);
    EXPECT_NE(server, nullptr) << error;
    return server;
  }

  // A socket that trusts the test CA only, connected to 127.0.0.1:`port`, checking `host`.
  void Open(TTCPBlockSocket& socket, const std::string& port,
            const std::string& host = "localhost") {
    socket.SSL().SetCertCAFile(pki_->Path("ca.pem"));
    socket.SSL().SNIHost = host;
    socket.SSLTimeout = 10000;
    socket.Connect("127.0.0.1", port);
    ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  }

  // Times a handshake of `socket` with a server that accepts and then says nothing, under the
  // budget `budget_ms`, while `meanwhile` runs on another thread.
  Clock::duration SilentHandshake(TTCPBlockSocket& socket, std::int32_t budget_ms,
                                  const std::function<void()>& meanwhile) {
    ScriptedPeer peer;
    peer.Accept().Stall();
    peer.Start();
    Open(socket, peer.PortText());
    socket.SSLTimeout = budget_ms;
    std::thread other(meanwhile);
    const auto start = Clock::now();
    socket.SSLDoConnect();
    const auto took = Clock::now() - start;
    other.join();
    return took;
  }

  static TestPki* pki_;
  static std::string pki_error_;
  std::string nginx_;
};

TestPki* TlsPeers::pki_ = nullptr;
std::string TlsPeers::pki_error_;

#define OV_REQUIRE_NGINX() \
  OV_REQUIRE_PROGRAM(nginx_program, NginxServer::ProgramName(), "nginx-light")

TEST_F(TlsPeers, GoodCertificateCarriesAnExchange) {
  OV_REQUIRE_NGINX();
  const auto server = Serve("good.pem");
  ASSERT_NE(server, nullptr);
  const std::string content(100000, 'x');
  WriteFile(server->Root() + "/a.bin", content);
  TTCPBlockSocket socket;
  Open(socket, server->PortText());
  socket.SSLDoConnect();
  ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  EXPECT_TRUE(socket.SSL().SSLEnabled());
  socket.SendString("GET /a.bin HTTP/1.0\r\nHost: localhost\r\n\r\n");
  std::string head;
  for (std::string line = "-"; !line.empty() && socket.LastError() == 0;) {
    line = socket.RecvString(5000);
    head += line + "\n";
  }
  EXPECT_EQ(head.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_TRUE(socket.RecvBufferStr(100000, 5000) == content);
  EXPECT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
}

#ifndef _WIN32
// An address as the host is checked against the certificate's addresses. (Wine's SSL policy
// matches no address at all, so this runs natively only.)
TEST_F(TlsPeers, AddressIsCheckedAgainstTheCertificateAddresses) {
  OV_REQUIRE_NGINX();
  const auto server = Serve("good.pem");
  ASSERT_NE(server, nullptr);
  TTCPBlockSocket socket;
  Open(socket, server->PortText(), "127.0.0.1");
  socket.SSLDoConnect();
  EXPECT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  EXPECT_TRUE(socket.SSL().SSLEnabled());
}
#endif

// Every certificate that must not pass, with the reason the socket reports.
TEST_F(TlsPeers, BadCertificatesFailClosedWithTheirReason) {
  OV_REQUIRE_NGINX();
  struct Case {
    const char* chain;
    const char* host;
    bool pinned;  // false: the system's trust, which does not know the test CA
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"unknown-chain.pem", "localhost", true, "untrusted certificate"},
      {"unknown-leaf.pem", "localhost", true, "untrusted certificate"},
      {"self-signed.pem", "localhost", true, "untrusted certificate"},
      {"good.pem", "localhost", false, "untrusted certificate"},
      {"wrong-name.pem", "localhost", true, "certificate name mismatch"},
      {"good.pem", "other.invalid", true, "certificate name mismatch"},
      {"wrong-name.pem", "127.0.0.1", true, "certificate name mismatch"},
      {"expired.pem", "localhost", true, "certificate expired"},
      {"future.pem", "localhost", true, "certificate not yet valid"},
  };
  for (const Case& c : cases) {
    const auto server = Serve(c.chain);
    ASSERT_NE(server, nullptr) << c.chain;
    TTCPBlockSocket socket;
    Open(socket, server->PortText(), c.host);
    if (!c.pinned) socket.SSL().SetCertCAFile("");
    std::vector<std::string> errors;
    socket.OnStatus = [&](TBlockSocket&, THookSocketReason reason, const std::string& value) {
      if (reason == HR_Error) errors.push_back(value);
    };
    socket.SSLDoConnect();
    EXPECT_EQ(socket.LastError(), kSysNotReady) << c.chain << " " << c.host;
    EXPECT_EQ(socket.LastErrorDesc(), c.reason) << c.chain << " " << c.host;
    EXPECT_EQ(errors, std::vector<std::string>{"10091," + std::string(c.reason)}) << c.chain;
    EXPECT_FALSE(socket.SSL().SSLEnabled()) << c.chain;
  }
}

TEST_F(TlsPeers, ServerWithOnlyOldProtocolsIsRefused) {
  OV_REQUIRE_NGINX();
  const auto server =
      Serve("good.pem", "ssl_protocols TLSv1 TLSv1.1;\nssl_ciphers DEFAULT:@SECLEVEL=0;");
  ASSERT_NE(server, nullptr);
  TTCPBlockSocket socket;
  Open(socket, server->PortText());
  socket.SSLDoConnect();
  EXPECT_EQ(socket.LastError(), kSysNotReady);
  EXPECT_EQ(socket.LastErrorDesc().rfind("TLS handshake failed: ", 0), 0u)
      << socket.LastErrorDesc();
  EXPECT_FALSE(socket.SSL().SSLEnabled());
}

// Plaintext already decrypted inside the plug-in is data waiting to be read, though the
// network has nothing more.
TEST_F(TlsPeers, PlaintextHeldByThePluginIsReadable) {
  OV_REQUIRE_NGINX();
  const auto server = Serve("good.pem");
  ASSERT_NE(server, nullptr);
  WriteFile(server->Root() + "/a.txt", std::string(2000, 'a'));
  TTCPBlockSocket socket;
  Open(socket, server->PortText());
  socket.SSLDoConnect();
  ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  socket.SendString("GET /a.txt HTTP/1.0\r\nHost: localhost\r\n\r\n");
  char first[10];
  ASSERT_TRUE(socket.CanRead(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the whole answer is in
  ASSERT_EQ(socket.RecvBuffer(first, sizeof first), 10);
  EXPECT_GT(socket.WaitingData(), 0);
  EXPECT_TRUE(socket.CanRead(0));
  EXPECT_EQ(socket.RecvPacket(0).empty(), false);
}

// A server that accepts and then says nothing: the handshake ends at its budget, or at a stop.
TEST_F(TlsPeers, SilentServerEndsTheHandshakeAtItsBudget) {
  TTCPBlockSocket socket;
  const auto took = SilentHandshake(socket, 1000, [] {});
  EXPECT_EQ(socket.LastError(), kSysNotReady);
  EXPECT_EQ(socket.LastErrorDesc(), "TLS handshake failed: timed out");
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(TlsPeers, StopFlagEndsAHandshake) {
  TTCPBlockSocket socket;
  const auto took = SilentHandshake(socket, 60000, [&socket] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    socket.StopFlag = true;
  });
  EXPECT_EQ(socket.LastError(), 10053);
  EXPECT_FALSE(socket.StopFlag);  // the socket consumed it, as any stopped operation does
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_FALSE(socket.SSL().SSLEnabled());
}

}  // namespace
}  // namespace ov
