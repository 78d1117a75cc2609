// TTCPBlockSocket on its own: direct connections, the graceful close, the TLS slot with the
// installed plug-in, and the routing of traffic through a plug-in that reports TLS as active.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "net/net_client.h"
#include "net/ssl_none.h"
#include "net/tcp_block_socket.h"
#include "support/scripted_peer.h"

namespace ov {
namespace {

using testing::ScriptedPeer;

// Records every OnStatus reason in order, and splits out the read counts, write counts and error
// texts. Attach replaces any earlier handler, so tests attach it after the setup events they do
// not want counted. The lambda captures this, so the log must outlive any socket it is attached
// to.
struct StatusLog {
  void Attach(TBlockSocket& socket) {
    socket.OnStatus = [this](TBlockSocket&, THookSocketReason reason, const std::string& value) {
      reasons.push_back(reason);
      // Count values arrive as decimal text; std::stoi throws on anything else.
      if (reason == HR_ReadCount) read_counts.push_back(std::stoi(value));
      if (reason == HR_WriteCount) write_counts.push_back(std::stoi(value));
      if (reason == HR_Error) errors.push_back(value);
    };
  }
  std::vector<THookSocketReason> reasons;
  std::vector<int> read_counts;
  std::vector<int> write_counts;
  std::vector<std::string> errors;
};

// The TLS slot's default library differs by platform, and its plug-in points back at the owning
// socket through Owner().
TEST(TcpSocket, KindAndNetClientDefaults) {
  TTCPBlockSocket socket;
  EXPECT_EQ(socket.GetSocketType(), 1);
  EXPECT_EQ(socket.GetSocketProtocol(), 6);
  EXPECT_EQ(socket.SocksPort, "1080");
  EXPECT_EQ(socket.SocksTimeout, 60000);
  EXPECT_EQ(socket.HTTPTunnelTimeout, 30000);
#ifdef _WIN32
  EXPECT_EQ(socket.SSL().LibName(), "ssl_schannel");
#else
  EXPECT_EQ(socket.SSL().LibName(), "ssl_openssl");
#endif
  EXPECT_EQ(socket.SSL().Owner(), &socket);

  const TNetClient client;
  EXPECT_EQ(client.TargetHost, "127.0.0.1");
  EXPECT_EQ(client.TargetPort, "0");
  EXPECT_EQ(client.IPInterface, "0.0.0.0");
  EXPECT_EQ(client.Timeout, 5000);
  EXPECT_EQ(client.UserName, "");
  EXPECT_EQ(client.Password, "");
}

TEST(TcpSocket, AfterConnectFiresOnlyOnSuccess) {
  ScriptedPeer peer;
  peer.ReceiveUntilClose();
  peer.Start();
  TTCPBlockSocket socket;
  int after_connect = 0;
  socket.OnAfterConnect = [&](TBlockSocket& sender) {
    EXPECT_EQ(&sender, &socket);
    ++after_connect;
  };
  // Connect reports its outcome only through LastError, which is checked right after.
  socket.Connect(peer.Host(), peer.PortText());
  ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  EXPECT_EQ(after_connect, 1);
  EXPECT_EQ(socket.GetRemoteSinPort(), peer.Port());
  socket.CloseSocket();
  EXPECT_TRUE(peer.WaitDone());

  // The peer exists only to reserve a port and is destroyed at the end of the block, so nothing
  // listens there. The connect below fails with 10061 and OnAfterConnect is not called again.
  std::string closed_port;
  {
    ScriptedPeer gone;
    closed_port = gone.PortText();
  }
  socket.Connect("127.0.0.1", closed_port);
  EXPECT_EQ(socket.LastError(), 10061);
  EXPECT_EQ(after_connect, 1);
}

// A clean close shuts the sending side down first, so the peer sees an orderly end, and reads
// what is still waiting, reporting it like any received data.
TEST(TcpSocket, GracefulCloseDrainsPendingData) {
  const std::string pending(5000, 'd');
  ScriptedPeer peer;
  peer.Send(pending).ReceiveUntilClose();
  peer.Start();
  StatusLog log;
  std::int64_t monitored = 0;
  TTCPBlockSocket socket;
  socket.Connect(peer.Host(), peer.PortText());
  ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  // Waits with up to 200 CanRead(10) calls until all 5000 bytes are waiting, so the close has
  // exactly that much to drain.
  for (int i = 0; i < 200 && socket.WaitingData() < static_cast<int>(pending.size()); ++i) {
    socket.CanRead(10);
  }
  ASSERT_EQ(socket.WaitingData(), static_cast<int>(pending.size()));
  // The log and the monitor are attached only now, so everything they see comes from the close.
  log.Attach(socket);
  socket.OnMonitor = [&](TBlockSocket&, bool writing, const void*, std::int32_t len) {
    if (!writing) monitored += len;
  };

  socket.CloseSocket();

  // The drain may read in several pieces, so only the sum of the reported counts is checked.
  EXPECT_EQ(std::accumulate(log.read_counts.begin(), log.read_counts.end(), 0),
            static_cast<int>(pending.size()));
  EXPECT_EQ(monitored, static_cast<std::int64_t>(pending.size()));
  ASSERT_FALSE(log.reasons.empty());
  EXPECT_EQ(log.reasons.back(), HR_SocketClose);
  EXPECT_EQ(socket.Socket(), ws::kInvalidSocket);
  EXPECT_EQ(socket.LastError(), 0);
  EXPECT_TRUE(peer.WaitDone());
  // The streamed message is evaluated only when the expectation fails, so front() runs only on a
  // non-empty list.
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
}

// Destroying a connected socket is a graceful close too, reported once.
TEST(TcpSocket, DestructionClosesGracefullyOnce) {
  ScriptedPeer peer;
  peer.Send("bye").ReceiveUntilClose();
  peer.Start();
  StatusLog log;
  {
    TTCPBlockSocket socket;
    socket.Connect(peer.Host(), peer.PortText());
    ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
    for (int i = 0; i < 200 && socket.WaitingData() < 3; ++i) socket.CanRead(10);
    // The log is declared outside the block, so the socket's destructor can still report into it.
    log.Attach(socket);
  }
  // The three waiting bytes show up as one read, and the close is reported once.
  EXPECT_EQ(log.read_counts, std::vector<int>{3});
  EXPECT_EQ(std::count(log.reasons.begin(), log.reasons.end(), HR_SocketClose), 1);
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
}

// An earlier error makes the close skip the drain. Bytes are still waiting, yet the log holds only
// HR_SocketClose and RecvCounter stays 0.
TEST(TcpSocket, CloseAfterAnErrorIsImmediate) {
  ScriptedPeer peer;
  peer.Send("unread data").Stall();
  peer.Start();
  StatusLog log;
  TTCPBlockSocket socket;
  socket.Connect(peer.Host(), peer.PortText());
  ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  for (int i = 0; i < 200 && socket.WaitingData() == 0; ++i) socket.CanRead(10);
  ASSERT_GT(socket.WaitingData(), 0);
  // With StopFlag set, SendString fails with 10053 without sending; that error is what makes the
  // close below immediate.
  socket.StopFlag = true;
  socket.SendString("never sent");
  ASSERT_EQ(socket.LastError(), 10053);
  log.Attach(socket);

  socket.CloseSocket();

  EXPECT_TRUE(log.read_counts.empty());
  EXPECT_EQ(log.reasons, std::vector<THookSocketReason>{HR_SocketClose});
  EXPECT_EQ(socket.RecvCounter(), 0);
}

TEST(TcpSocket, PluginWithoutTlsRefusesTls) {
  ScriptedPeer peer;
  peer.ReceiveUntilClose();
  peer.Start();
  StatusLog log;
  TTCPBlockSocket socket(&TSSLNone::Create);
  log.Attach(socket);
  socket.Connect(peer.Host(), peer.PortText());
  ASSERT_EQ(socket.LastError(), 0);

  // The plug-in's refusal becomes socket error 10091 carrying the plug-in's own text. OnStatus
  // gets it as a single "code,text" value.
  socket.SSLDoConnect();
  EXPECT_EQ(socket.LastError(), 10091);
  EXPECT_EQ(socket.LastErrorDesc(), "SSL/TLS support is not compiled!");
  EXPECT_EQ(log.errors, std::vector<std::string>{"10091,SSL/TLS support is not compiled!"});
  EXPECT_FALSE(socket.SSLAcceptConnection());
  EXPECT_EQ(socket.LastError(), 10091);
  // Shutting down TLS that never started leaves no error.
  socket.SSLDoShutdown();
  EXPECT_EQ(socket.LastError(), 0);

  // Without TLS the stream still works as plain TCP.
  socket.SendString("plain");
  EXPECT_EQ(socket.LastError(), 0);
  socket.CloseSocket();
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Received(), "plain");
}

// A plug-in that reports TLS as active and plays canned results, recording what it is given.
class FakeTls : public TCustomSSL {
 public:
  using TCustomSSL::TCustomSSL;
  // Has the factory signature TTCPBlockSocket takes, so the fixture can install this plug-in.
  static std::unique_ptr<TCustomSSL> Create(TTCPBlockSocket* owner) {
    return std::make_unique<FakeTls>(owner);
  }
  // Only marks TLS as enabled, which makes the socket route its reads and writes through this
  // plug-in.
  bool Connect() override {
    SetSSLEnabled(true);
    return true;
  }
  bool Shutdown() override {
    ++shutdowns;
    SetSSLEnabled(false);
    return true;
  }
  // Records each chunk it is given. With no queued result it accepts the whole chunk; a negative
  // result also sets the error text that the socket later reports.
  int SendBuffer(const void* buffer, int len) override {
    sent.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(len));
    if (send_results.empty()) return len;
    const int r = send_results.front();
    send_results.pop_front();
    if (r < 0) SetLastError(-2, "tls write failed");
    return r;
  }
  // Hands out at most one queued block per call and drops whatever exceeds len. For example, a
  // 6-byte block read with len 4 yields 4 bytes and loses 2.
  int RecvBuffer(void* buffer, int len) override {
    if (incoming.empty()) {
      SetLastError(-3, "tls read failed");
      return -1;
    }
    std::string block = incoming.front();
    incoming.pop_front();
    const std::size_t n = std::min(block.size(), static_cast<std::size_t>(len));
    block.copy(static_cast<char*>(buffer), n);
    return static_cast<int>(n);
  }
  // Reports only the size of the next block, which matches what one RecvBuffer call returns.
  int WaitingData() override {
    return incoming.empty() ? 0 : static_cast<int>(incoming.front().size());
  }

  std::deque<std::string> incoming;
  std::deque<int> send_results;
  std::vector<std::string> sent;
  int shutdowns = 0;
};

// Members are destroyed in reverse order, so the socket's closing destructor runs while the peer
// and the log still exist.
class TlsRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    peer.ReceiveUntilClose();
    peer.Start();
    socket.Connect(peer.Host(), peer.PortText());
    ASSERT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
    // Calls FakeTls::Connect, which turns TLS on for the rest of each test.
    socket.SSLDoConnect();
    ASSERT_EQ(socket.LastError(), 0);
    // The cast confirms that the slot holds the plug-in made by the factory passed to the socket.
    tls = dynamic_cast<FakeTls*>(&socket.SSL());
    ASSERT_NE(tls, nullptr);
    log.Attach(socket);
  }
  // Handlers set in a test body can capture its locals. Clearing OnMonitor stops the socket's
  // closing destructor from calling into a frame that no longer exists.
  void TearDown() override { socket.OnMonitor = nullptr; }

  StatusLog log;
  ScriptedPeer peer;
  TTCPBlockSocket socket{&FakeTls::Create};
  FakeTls* tls = nullptr;
};

TEST_F(TlsRouting, ReadsGoThroughThePluginAndOnlyDataIsCounted) {
  tls->incoming = {"secret", "data"};
  EXPECT_EQ(socket.RecvPacket(1000), "secret");
  EXPECT_EQ(socket.RecvBufferStr(4, 1000), "data");
  // 6 + 4 bytes: the counter follows the plug-in's results.
  EXPECT_EQ(socket.RecvCounter(), 10);
  EXPECT_EQ(log.read_counts, (std::vector<int>{6, 4}));

  // A failing plug-in read is an error, and its -1 reaches neither counter nor handlers.
  char buffer[16];
  std::int32_t monitored = 0;
  socket.OnMonitor = [&](TBlockSocket&, bool, const void*, std::int32_t len) { monitored += len; };
  // The plug-in's -1 becomes socket error 10091 with the plug-in's text.
  EXPECT_EQ(socket.RecvBuffer(buffer, sizeof buffer), -1);
  EXPECT_EQ(socket.LastError(), 10091);
  EXPECT_EQ(socket.LastErrorDesc(), "tls read failed");
  EXPECT_EQ(socket.RecvCounter(), 10);
  EXPECT_EQ(log.read_counts, (std::vector<int>{6, 4}));
  EXPECT_EQ(monitored, 0);
}

TEST_F(TlsRouting, WritesGoThroughThePluginInChunks) {
  // With chunks capped at 4, the 10 bytes reach the plug-in as 4 + 4 + 2, each reported as its own
  // write count.
  socket.SendMaxChunk = 4;
  socket.SendString("0123456789");
  EXPECT_EQ(socket.LastError(), 0);
  EXPECT_EQ(tls->sent, (std::vector<std::string>{"0123", "4567", "89"}));
  EXPECT_EQ(log.write_counts, (std::vector<int>{4, 4, 2}));
  EXPECT_EQ(socket.SendCounter(), 10);

  tls->sent.clear();
  tls->send_results = {4, -1};
  // The first chunk of 4 is accepted and the second fails, so SendBuffer returns the 4 bytes sent
  // before the failure.
  EXPECT_EQ(socket.SendBuffer("abcdefgh", 8), 4);
  EXPECT_EQ(socket.LastError(), 10091);
  EXPECT_EQ(socket.LastErrorDesc(), "tls write failed");
}

// A plug-in that accepts nothing without reporting an error must not hang the sender.
TEST_F(TlsRouting, StalledPluginWriteFails) {
  // A zero result is treated as failure after one attempt instead of being retried.
  tls->send_results = {0};
  EXPECT_EQ(socket.SendBuffer("abc", 3), 0);
  EXPECT_EQ(socket.LastError(), 10091);
  EXPECT_EQ(tls->sent.size(), 1u);
}

TEST_F(TlsRouting, StopFlagAndCloseReachThePlugin) {
  // StopFlag is checked before the plug-in is called, so it receives nothing.
  socket.StopFlag = true;
  EXPECT_EQ(socket.SendBuffer("abc", 3), 0);
  EXPECT_EQ(socket.LastError(), 10053);
  EXPECT_TRUE(tls->sent.empty());

  // Clears the 10053 so that the close starts with no pending error; this close does reach the
  // plug-in's Shutdown.
  socket.ResetLastError();
  socket.CloseSocket();
  EXPECT_EQ(tls->shutdowns, 1);
  EXPECT_TRUE(tls->sent.empty());
  // Nothing of the plain connection leaked past the plug-in.
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Received(), "");
}

}  // namespace
}  // namespace ov
