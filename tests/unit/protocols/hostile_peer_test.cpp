// The protocol clients against peers that drip, stall, flood or are handed values meant to
// inject protocol lines: whole-operation deadlines, FTP reply budgets and the refusal of CR, LF
// and NUL before anything goes onto the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/stream.h"
#include "net/tcp_block_socket.h"
#include "protocols/ftp_send.h"
#include "protocols/http_send.h"
#include "support/live_heap.h"
#include "unit/protocols/http_test_util.h"

namespace ov {
namespace {

using testing::PeerUrl;
using testing::ScriptedPeer;
using Clock = std::chrono::steady_clock;

constexpr int kDripMs = 200;     // one byte this often keeps every single wait alive
constexpr int kDripBytes = 100;  // 20 s of dripping: far beyond every deadline below
constexpr int kDeadlineMs = 1000;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ConfigureFtp(TFTPSend& ftp, const ScriptedPeer& peer) {
  ftp.TargetHost = peer.Host();
  ftp.TargetPort = peer.PortText();
  ftp.UserName = "user";
  ftp.Password = "pw";
  ftp.Timeout = 3000;
}

// Server side of a logon up to the restart test, which the server refuses.
ScriptedPeer& ScriptFtpLogon(ScriptedPeer& peer) {
  return peer.Send("220 hi\r\n")
      .Expect("USER user\r\n")
      .Send("331 pw\r\n")
      .Expect("PASS pw\r\n")
      .Send("230 in\r\n")
      .Expect("TYPE I\r\n")
      .Send("200 ok\r\n")
      .Expect("STRU F\r\n")
      .Send("200 ok\r\n")
      .Expect("MODE S\r\n")
      .Send("200 ok\r\n")
      .Expect("REST 0\r\n")
      .Send("502 no\r\n");
}

// ---- Whole-operation deadlines --------------------------------------------------------------

// Each peer drips one byte every 200 ms, so no single wait (3 s) ever runs out; the operation
// must still end with 10060 soon after its 1 s deadline.
TEST(HostilePeerDeadlines, DrippingPeersFailAfterTheirDeadline) {
  struct Case {
    const char* name;
    // Plays the server (after `prefix`, which the case scripts) and runs the operation on the
    // client; returns the client socket's LastError.
    std::function<std::int32_t(ScriptedPeer&)> run;
  };
  const std::string drip(1, 'x');
  const Case cases[] = {
      {"response head",
       [&](ScriptedPeer& peer) {
         peer.ReceiveUntil("\r\n\r\n").Send("HTTP/1.0 200 OK\r\nX-Slow: ");
         peer.SendRepeatedly(drip, kDripBytes, kDripMs).Start();
         THTTPSend http;
         http.Timeout = 3000;
         http.HeadTimeout = kDeadlineMs;
         EXPECT_FALSE(http.HTTPMethod("GET", PeerUrl(peer, "/r")));
         return http.Sock().LastError();
       }},
      {"response body",
       [&](ScriptedPeer& peer) {
         peer.ReceiveUntil("\r\n\r\n").Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
         peer.SendRepeatedly(drip, kDripBytes, kDripMs).Start();
         THTTPSend http;
         http.Timeout = 3000;
         http.ProgressBytes = 1024;
         http.ProgressTime = kDeadlineMs;
         EXPECT_FALSE(http.HTTPMethod("GET", PeerUrl(peer, "/r")));
         return http.Sock().LastError();
       }},
      {"ftp reply",
       [&](ScriptedPeer& peer) {
         peer.Send("220-welcome\r\n220-");
         peer.SendRepeatedly(drip, kDripBytes, kDripMs).Start();
         TFTPSend ftp;
         ConfigureFtp(ftp, peer);
         ftp.ReplyTimeout = kDeadlineMs;
         EXPECT_FALSE(ftp.Login());
         return ftp.Sock().LastError();
       }},
      {"tunnel answer",
       [&](ScriptedPeer& peer) {
         peer.ReceiveUntil("\r\n\r\n").Send("HTTP/1.0 200 Connection established\r\nVia: ");
         peer.SendRepeatedly(drip, kDripBytes, kDripMs).Start();
         TTCPBlockSocket socket;
         socket.HTTPTunnelIP = peer.Host();
         socket.HTTPTunnelPort = peer.PortText();
         socket.HTTPTunnelTimeout = 3000;
         socket.NegotiationTimeout = kDeadlineMs;
         socket.Connect("10.1.2.3", "443");
         EXPECT_FALSE(socket.HTTPTunnel());
         return socket.LastError();
       }},
      {"ftp data connection",
       [&](ScriptedPeer& peer) {
         ScriptedPeer data;
         data.StepLimit(3000).Accept().SendRepeatedly(drip, kDripBytes, kDripMs).Start();
         const std::string pasv = "227 passive (127,0,0,1," + std::to_string(data.Port() / 256) +
                                  "," + std::to_string(data.Port() % 256) + ")\r\n";
         ScriptFtpLogon(peer)
             .Expect("PASV\r\n")
             .Send(pasv)
             .Expect("TYPE I\r\n")
             .Send("200 ok\r\n")
             .Expect("RETR f.bin\r\n")
             .Send("150 here it comes\r\n")
             .ReceiveUntilClose()
             .Start();
         TFTPSend ftp;
         ConfigureFtp(ftp, peer);
         ftp.Timeout = 1000;  // the final reply never comes either
         ftp.ProgressBytes = 1024;
         ftp.ProgressTime = kDeadlineMs;
         EXPECT_TRUE(ftp.Login());
         EXPECT_FALSE(ftp.RetrieveFile("f.bin", false));
         return ftp.DSock().LastError();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.StepLimit(3000);
    const auto start = Clock::now();
    EXPECT_EQ(c.run(peer), 10060);
    const double took = SecondsSince(start);
    EXPECT_GE(took, kDeadlineMs / 1000.0 - 0.05);
    EXPECT_LT(took, kDeadlineMs / 1000.0 + 4.0) << "the peer kept the operation alive";
  }
}

// An honest answer that is slow to start (the first byte after longer than the head and reply
// deadlines) passes: those deadlines count from the first byte.
TEST(HostilePeerDeadlines, SlowFirstByteIsNoDrip) {
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .ReceiveUntil("\r\n\r\n")
      .Wait(800)
      .Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
      .Close()
      .Start();
  THTTPSend http;
  http.Timeout = 3000;
  http.HeadTimeout = 300;
  ASSERT_TRUE(http.HTTPMethod("GET", PeerUrl(peer, "/r")));
  EXPECT_EQ(http.Document().Data(), "ok");
}

TEST(HostilePeerDeadlines, ConnectTimeoutIsTheClientsSetting) {
  testing::UnansweredListener listener;
  if (!listener.Full()) GTEST_SKIP() << "the system answered every connection attempt";
  THTTPSend http;
  http.Timeout = 10000;
  http.ConnectTimeout = 500;
  const auto start = Clock::now();
  EXPECT_FALSE(
      http.HTTPMethod("GET", "http://" + listener.Host() + ":" + listener.PortText() + "/"));
  EXPECT_EQ(http.Sock().LastError(), 10060);
  EXPECT_LT(SecondsSince(start), 3.0);
}

// ---- FTP reply budgets ----------------------------------------------------------------------

// Endless continuation lines and endless preliminary replies both end with 10055 once the
// budget is spent, and what the client keeps stays small.
TEST(HostilePeerBudgets, FtpFloodsEndWithinTheBudget) {
  struct Case {
    const char* name;
    std::string line;  // sent over and over
  } cases[] = {{"continuation lines", "220-flood\r\n"}, {"preliminary replies", "120 wait\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.StepLimit(3000).SendRepeatedly(c.line, 1000000, 0).Start();
    TFTPSend ftp;
    ConfigureFtp(ftp, peer);
#ifdef OV_HEAP_BYTES
    const std::size_t heap_before = OV_HEAP_BYTES();
    std::size_t heap_peak = heap_before;
    ftp.OnStatus = [&heap_peak](TFTPSend&, bool, const std::string&) {
      heap_peak = std::max(heap_peak, OV_HEAP_BYTES());
    };
#endif
    EXPECT_FALSE(ftp.Login());
    EXPECT_EQ(ftp.Sock().LastError(), 10055);
    EXPECT_EQ(ftp.ResultCode(), 0);
    EXPECT_LE(ftp.FullResult().size() * c.line.size(), std::size_t{TFTPSend::kMaxReplyBytes});
#ifdef OV_HEAP_BYTES
    EXPECT_LT(heap_peak - heap_before, std::size_t{8} << 20) << "the reply grew with the flood";
#endif
  }
}

// A reply within the budget, with a few preliminary replies before it, still logs on.
TEST(HostilePeerBudgets, FtpLongButHonestGreetingPasses) {
  ScriptedPeer peer;
  std::string greeting = "120 soon\r\n120 soon\r\n";
  for (int i = 0; i < 200; ++i) greeting += "220-line of a long welcome text\r\n";
  greeting += "220 ready\r\n";
  peer.StepLimit(3000);
  ScriptFtpLogon(peer.Send(greeting)).Start();
  TFTPSend ftp;
  ConfigureFtp(ftp, peer);
  ASSERT_TRUE(ftp.Login());
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
}

// ---- CR, LF and NUL in values ---------------------------------------------------------------

// Each value would add a line (a header, a command) of its own; the call fails with 10022 and
// the peer receives nothing of the request, not even a connection.
TEST(HostilePeerInjection, LineBreaksAndNulAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<std::int32_t(ScriptedPeer&)> run;  // the client's LastError after the call
  };
  const auto http_get = [](const std::string& url, const std::function<void(THTTPSend&)>& set) {
    THTTPSend http;
    http.Timeout = 1000;
    if (set) set(http);
    EXPECT_FALSE(http.HTTPMethod("GET", url));
    return http.Sock().LastError();
  };
  const auto ftp_login = [](ScriptedPeer& peer, const std::function<void(TFTPSend&)>& set) {
    TFTPSend ftp;
    ConfigureFtp(ftp, peer);
    set(ftp);
    EXPECT_FALSE(ftp.Login());
    return ftp.Sock().LastError();
  };
  const Case cases[] = {
      {"url path", [&](ScriptedPeer& p) { return http_get(PeerUrl(p, "/a\r\nX-Evil: 1"), {}); }},
      {"url host",
       [&](ScriptedPeer& p) {
         return http_get("http://" + p.Host() + "\r\nX: y:" + p.PortText() + "/", {});
       }},
      {"url with nul",
       [&](ScriptedPeer& p) { return http_get(PeerUrl(p, std::string("/a\0b", 4)), {}); }},
      {"header value",
       [&](ScriptedPeer& p) {
         return http_get(PeerUrl(p, "/r"),
                         [](THTTPSend& h) { h.Headers().push_back("X-A: b\r\nX-Evil: 1"); });
       }},
      {"user agent",
       [&](ScriptedPeer& p) {
         return http_get(PeerUrl(p, "/r"), [](THTTPSend& h) { h.UserAgent = "a\nb"; });
       }},
      {"proxy host",
       [&](ScriptedPeer& p) {
         return http_get("http://example.com/", [&p](THTTPSend& h) {
           h.ProxyHost = p.Host() + "\r\n";
           h.ProxyPort = p.PortText();
         });
       }},
      {"connect host",
       [&](ScriptedPeer& p) {
         TTCPBlockSocket socket;
         socket.HTTPTunnelIP = p.Host();
         socket.HTTPTunnelPort = p.PortText();
         socket.Connect("a.example\r\nX-Evil: 1", "443");
         return socket.LastError();
       }},
      {"socks host",
       [&](ScriptedPeer& p) {
         TTCPBlockSocket socket;
         socket.SocksIP = p.Host();
         socket.SocksPort = p.PortText();
         socket.Connect(std::string("evil.example\0.good.example", 26), "80");
         return socket.LastError();
       }},
      {"ftp user",
       [&](ScriptedPeer& p) {
         return ftp_login(p, [](TFTPSend& f) { f.UserName = "u\r\nDELE x"; });
       }},
      {"ftp password",
       [&](ScriptedPeer& p) {
         return ftp_login(p, [](TFTPSend& f) { f.Password = "p\nSITE x"; });
       }},
      {"ftp account",
       [&](ScriptedPeer& p) {
         return ftp_login(p, [](TFTPSend& f) { f.Account = std::string("a\0", 2); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.StepLimit(300).ReceiveUntilClose().Start();
    EXPECT_EQ(c.run(peer), 10022);
    peer.WaitDone(1000);
    EXPECT_EQ(peer.Connections(), 0);
    EXPECT_EQ(peer.Received(), "");
  }
}

// After a logon, file and folder names with line breaks are refused before any command of the
// operation (not even its PASV) is sent.
TEST(HostilePeerInjection, FtpFileAndFolderNamesAreRefusedBeforeTheirCommands) {
  struct Case {
    const char* name;
    std::function<bool(TFTPSend&)> run;
  } cases[] = {
      {"retrieve", [](TFTPSend& f) { return f.RetrieveFile("a\r\nDELE b", false); }},
      {"store", [](TFTPSend& f) { return f.StoreFile("a\nDELE b", false); }},
      {"delete", [](TFTPSend& f) { return f.DeleteFile("a\r\nSITE CHMOD 777 b"); }},
      {"rename", [](TFTPSend& f) { return f.RenameFile("a", std::string("b\0c", 3)); }},
      {"change folder", [](TFTPSend& f) { return f.ChangeWorkingDir("d\r\nRMD e"); }},
      {"list", [](TFTPSend& f) { return f.List("d\nDELE e", false); }},
      {"make folder", [](TFTPSend& f) { return f.CreateDir("d\rRMD e"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.StepLimit(3000);
    ScriptFtpLogon(peer).ReceiveUntilClose().Start();
    std::string after_logon;
    {
      TFTPSend ftp;
      ConfigureFtp(ftp, peer);
      ASSERT_TRUE(ftp.Login());
      after_logon = peer.Received();
      EXPECT_FALSE(c.run(ftp));
      EXPECT_EQ(ftp.Sock().LastError(), 10022);
    }
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), after_logon);
  }
}

// A percent-escaped line break in a URL path is three plain characters and goes out as such.
TEST(HostilePeerInjection, EscapedLineBreakStaysEscaped) {
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect("GET /a%0D%0Ab HTTP/1.0\r\n")
      .ReceiveUntil("\r\n\r\n")
      .Send("HTTP/1.0 204 No Content\r\n\r\n")
      .Close()
      .Start();
  THTTPSend http;
  http.Timeout = 3000;
  EXPECT_TRUE(http.HTTPMethod("GET", PeerUrl(peer, "/a%0D%0Ab")));
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
}

}  // namespace
}  // namespace ov
