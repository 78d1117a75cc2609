// Request heads of THTTPSend, byte for byte as a server receives them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/tcp_block_socket.h"
#include "protocols/http_send.h"
#include "unit/protocols/http_test_util.h"

namespace ov {
namespace {

using testing::PeerHostLine;
using testing::PeerUrl;
using testing::ScriptedPeer;
using testing::SizedResponse;

constexpr char kAgent[] = "User-Agent: Mozilla/4.0 (compatible; Instalador)\r\n";

// Runs one GET against a peer that expects exactly `head` and answers with an empty body.
void ExpectHead(THTTPSend& http, const std::string& url, ScriptedPeer& peer,
                const std::string& head) {
  peer.StepLimit(3000).Expect(head).Send(SizedResponse("")).Close().Start();
  http.Timeout = 5000;
  EXPECT_TRUE(http.HTTPMethod("GET", url)) << http.Sock().LastErrorDesc();
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Received(), head);
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
  EXPECT_EQ(http.ResultCode(), 200);
}

TEST(HttpRequestHead, DefaultsGiveTheDocumentedHead) {
  ScriptedPeer peer;
  THTTPSend http;
  http.AddPortNumberToHost = false;
  ExpectHead(http, PeerUrl(peer, "/dir/file.rar"), peer,
             "GET /dir/file.rar HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\n"
             "Connection: keep-alive\r\n" +
                 std::string(kAgent) + "\r\n");
}

struct HeadCase {
  const char* name;
  std::function<void(THTTPSend&)> setup;
  const char* path;
  std::string between_host_and_agent;  // lines expected after Host and before User-Agent
  std::string after_agent;
};

class HttpRequestHeadCases : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HttpRequestHeadCases, SendsTheseLines) {
  const HeadCase& c = GetParam();
  ScriptedPeer peer;
  THTTPSend http;
  c.setup(http);
  ExpectHead(http, PeerUrl(peer, c.path), peer,
             std::string("GET ") + c.path + " HTTP/1.0\r\n" + PeerHostLine(peer) +
                 c.between_host_and_agent + kAgent + c.after_agent + "\r\n");
}

const std::string kKeepAlive = "Keep-Alive: 300\r\nConnection: keep-alive\r\n";

INSTANTIATE_TEST_SUITE_P(
    Variants, HttpRequestHeadCases,
    ::testing::Values(HeadCase{"RangeFrom", [](THTTPSend& h) { h.RangeStart = 5000; }, "/f",
                               kKeepAlive + "Range: bytes=5000-\r\n", ""},
                      HeadCase{"RangeUpTo", [](THTTPSend& h) { h.RangeEnd = 1024; }, "/f",
                               kKeepAlive + "Range: bytes=0-1024\r\n", ""},
                      HeadCase{"RangeBetween",
                               [](THTTPSend& h) {
                                 h.RangeStart = 10;
                                 h.RangeEnd = 19;
                               },
                               "/f", kKeepAlive + "Range: bytes=10-19\r\n", ""},
                      HeadCase{"RangeEndBeforeStart",
                               [](THTTPSend& h) {
                                 h.RangeStart = 7;
                                 h.RangeEnd = 3;
                               },
                               "/f", kKeepAlive + "Range: bytes=7-\r\n", ""},
                      HeadCase{"CallerLinesFollowGeneratedOnes",
                               [](THTTPSend& h) {
                                 h.Headers() = {"Accept: */*", "X-Trace: 1"};
                               },
                               "/q?a=1", kKeepAlive, "Accept: */*\r\nX-Trace: 1\r\n"},
                      HeadCase{"CallerEmptyLineIsNotDoubled",
                               [](THTTPSend& h) {
                                 h.Headers() = {"Accept: */*", ""};
                               },
                               "/", kKeepAlive, "Accept: */*\r\n"},
                      HeadCase{"NoKeepAlive", [](THTTPSend& h) { h.KeepAlive = false; }, "/",
                               "Connection: close\r\n", ""},
                      HeadCase{"CredentialsFromProperties",
                               [](THTTPSend& h) {
                                 h.UserName = "Aladdin";
                                 h.Password = "open sesame";
                               },
                               "/",
                               "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n" + kKeepAlive,
                               ""},
                      HeadCase{"CookiesJoinedInListOrder",
                               [](THTTPSend& h) {
                                 h.Cookies() = {"a=1", "b=two"};
                               },
                               "/", kKeepAlive + "Cookie: a=1; b=two\r\n", ""}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

// What may not stand in a request target goes out escaped: spaces, controls and the UTF-8
// bytes of non-ASCII characters; escapes already there stay as they are.
TEST(HttpRequestHead, TargetIsPercentEncodedOnTheWire) {
  struct Case {
    std::string path, wire;
  } cases[] = {{"/a\xC3\xA7\xC3\xA3o.bin", "/a%C3%A7%C3%A3o.bin"},
               {"/file with spaces.bin?q=a b", "/file%20with%20spaces.bin?q=a%20b"},
               {"/already%20escaped%0D%0A.bin", "/already%20escaped%0D%0A.bin"},
               {"/tab\there\x7F", "/tab%09here%7F"}};
  for (const Case& c : cases) {
    ScriptedPeer peer;
    THTTPSend http;
    ExpectHead(http, PeerUrl(peer, c.path), peer,
               "GET " + c.wire + " HTTP/1.0\r\n" + PeerHostLine(peer) +
                   "Keep-Alive: 300\r\nConnection: keep-alive\r\n" + kAgent + "\r\n");
  }
}

TEST(HttpRequestHead, NoAgentLineWhenEmpty) {
  ScriptedPeer peer;
  THTTPSend http;
  http.UserAgent.clear();
  ExpectHead(http, PeerUrl(peer, "/"), peer,
             "GET / HTTP/1.0\r\n" + PeerHostLine(peer) + kKeepAlive + "\r\n");
}

TEST(HttpRequestHead, PercentEncodedUserPartWinsOverProperties) {
  ScriptedPeer peer;
  THTTPSend http;
  http.UserName = "ignored";
  const std::string url = "http://us%40er:p%3Ass@127.0.0.1:" + peer.PortText() + "/";
  // Base64 of "us@er:p:ss"
  ExpectHead(http, url, peer,
             "GET / HTTP/1.0\r\n" + PeerHostLine(peer) +
                 "Authorization: Basic dXNAZXI6cDpzcw==\r\n" + kKeepAlive + kAgent + "\r\n");
}

TEST(HttpRequestHead, Ip6HostInBrackets) {
  ScriptedPeer peer(ScriptedPeer::Protocol::Tcp, "::1");
  THTTPSend http;
  ExpectHead(
      http, PeerUrl(peer, "/x"), peer,
      "GET /x HTTP/1.0\r\nHost: [::1]:" + peer.PortText() + "\r\n" + kKeepAlive + kAgent + "\r\n");
}

TEST(HttpRequestHead, ProxyGetsAbsoluteFormAndProxyLines) {
  ScriptedPeer proxy;
  THTTPSend http;
  http.ProxyHost = proxy.Host();
  http.ProxyPort = proxy.PortText();
  http.ProxyUser = "Aladdin";
  http.ProxyPass = "open sesame";
  ExpectHead(http, "http://origin.example", proxy,
             "GET http://origin.example:80/ HTTP/1.0\r\nHost: origin.example\r\n"
             "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
             "Keep-Alive: 300\r\nProxy-Connection: keep-alive\r\n" +
                 std::string(kAgent) + "\r\n");
  EXPECT_EQ(http.TargetHost, proxy.Host());
}

TEST(HttpRequestHead, ProxyWithoutUserAndWithNonDefaultPort) {
  ScriptedPeer proxy;
  THTTPSend http;
  http.ProxyHost = proxy.Host();
  http.ProxyPort = proxy.PortText();
  http.KeepAlive = false;
  ExpectHead(http, "HTTP://origin.example:080/a", proxy,
             "GET HTTP://origin.example:080/a HTTP/1.0\r\nHost: origin.example:080\r\n"
             "Proxy-Connection: close\r\n" +
                 std::string(kAgent) + "\r\n");
}

TEST(HttpRequestHead, AsteriskTargetAndLowerCaseMethod) {
  ScriptedPeer peer;
  THTTPSend http;
  http.Protocol = "1.1";
  peer.StepLimit(3000)
      .Expect("OPTIONS * HTTP/1.1\r\n" + PeerHostLine(peer) + kKeepAlive + kAgent + "\r\n")
      .Send(SizedResponse(""))
      .Close()
      .Start();
  EXPECT_TRUE(http.HTTPMethod("options", PeerUrl(peer, "/*")));
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Received();
}

// Host lines for URLs that are not connected to: the head is built before connecting and
// stays in Headers when the connection cannot be made (here: an unusable local address).
class HeadProbe : public THTTPSend {
 public:
  using THTTPSend::HeaderBlock;
};

TEST(HttpRequestHead, HostLinePortRules) {
  struct Case {
    const char* url;
    bool add_port;
    const char* host_line;
  } cases[] = {
      {"http://srv:8080/", true, "Host: srv:8080"},
      {"http://srv:80/", true, "Host: srv"},
      {"http://srv/", true, "Host: srv"},
      {"http://srv:080/", true, "Host: srv:080"},
      {"https://srv/", true, "Host: srv"},
      {"https://srv:443/", true, "Host: srv"},
      {"https://srv:8443/", true, "Host: srv:8443"},
      {"http://srv:8080/", false, "Host: srv"},
      {"ftp://srv:2121/", true, "Host: srv"},
      {"http://[fe80::1]:81/", true, "Host: [fe80::1]:81"},
  };
  for (const Case& c : cases) {
    HeadProbe http;
    http.AddPortNumberToHost = c.add_port;
    http.IPInterface = "203.0.113.7";  // not ours: binding fails before anything is sent
    EXPECT_FALSE(http.HTTPMethod("GET", c.url)) << c.url;
    EXPECT_EQ(http.ResultCode(), 500);
    ASSERT_GE(http.Headers().size(), 2u) << c.url;
    EXPECT_EQ(http.Headers()[1], c.host_line) << c.url;
  }
}

TEST(HttpRequestHead, DocumentedExampleFromHeaderBlock) {
  HeadProbe http;
  http.IPInterface = "203.0.113.7";
  EXPECT_FALSE(http.HTTPMethod("GET", "  http://srv/dir/file.rar \r\n"));
  EXPECT_EQ(http.HeaderBlock(),
            "GET /dir/file.rar HTTP/1.0\r\nHost: srv\r\nKeep-Alive: 300\r\n"
            "Connection: keep-alive\r\nUser-Agent: Mozilla/4.0 (compatible; Instalador)\r\n\r\n");
}

TEST(HttpRequestHead, SmallBodyGoesOutWithTheHeadInOneSend) {
  ScriptedPeer peer;
  THTTPSend http;
  http.MimeType = "application/x-www-form-urlencoded";
  WriteBytesToStream(http.Document(), "a=1&b=2");
  const std::string request = "POST /form HTTP/1.0\r\n" + PeerHostLine(peer) + kKeepAlive + kAgent +
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 7\r\n\r\na=1&b=2";
  peer.StepLimit(3000).Expect(request).Send(SizedResponse("done")).Close().Start();
  ASSERT_TRUE(http.HTTPMethod("POST", PeerUrl(peer, "/form")));
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Received(), request);
  EXPECT_EQ(http.UploadSize(), static_cast<std::int64_t>(request.size()));
  EXPECT_EQ(http.Document().Data(), "done");
}

TEST(HttpRequestHead, LargeBodyFromInputStreamIsStreamedAfterTheHead) {
  ScriptedPeer peer;
  THTTPSend http;
  MemoryStream input(std::string(200000, 'u'));
  http.InputStream = &input;
  http.MimeType.clear();
  const std::string head = "PUT /up HTTP/1.0\r\n" + PeerHostLine(peer) + kKeepAlive + kAgent +
                           "Content-Length: 200000\r\n\r\n";
  peer.StepLimit(3000)
      .Expect(head + std::string(200000, 'u'))
      .Send(SizedResponse(""))
      .Close()
      .Start();
  ASSERT_TRUE(http.HTTPMethod("PUT", PeerUrl(peer, "/up")));
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty());
  EXPECT_EQ(http.UploadSize(), 200000);
}

// Has `http` POST "payload" to /p over HTTP/1.1, waiting for a 100 Continue first; returns the
// head it sends to `peer`.
std::string PrepareContinuePost(THTTPSend& http, const ScriptedPeer& peer) {
  http.Protocol = "1.1";
  http.Status100 = true;
  WriteBytesToStream(http.Document(), "payload");
  return "POST /p HTTP/1.1\r\n" + PeerHostLine(peer) + kKeepAlive + kAgent +
         "Content-Type: text/html\r\nContent-Length: 7\r\nExpect: 100-continue\r\n\r\n";
}

TEST(HttpRequestHead, ExpectContinueWaitsForTheInterimAnswer) {
  ScriptedPeer peer;
  THTTPSend http;
  const std::string head = PrepareContinuePost(http, peer);
  peer.StepLimit(3000)
      .Expect(head)
      .Send("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n")
      .Expect("payload")
      .Send(SizedResponse("ok", "Connection: close\r\n"))
      .Close()
      .Start();
  ASSERT_TRUE(http.HTTPMethod("POST", PeerUrl(peer, "/p")));
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Received();
  EXPECT_EQ(http.ResultCode(), 200);
  EXPECT_EQ(http.UploadSize(), 7);
  EXPECT_EQ(http.Document().Data(), "ok");
}

TEST(HttpRequestHead, ExpectContinueRefusedSendsNoBodyAndKeepsTheAnswer) {
  ScriptedPeer peer;
  THTTPSend http;
  const std::string head = PrepareContinuePost(http, peer);
  peer.StepLimit(3000)
      .Expect(head)
      .Send("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 4\r\n\r\nnope")
      .Wait(300)
      .Close()
      .Start();
  ASSERT_TRUE(http.HTTPMethod("POST", PeerUrl(peer, "/p"))) << http.Sock().LastErrorDesc();
  EXPECT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Received(), head);  // no body after a refusal
  EXPECT_EQ(http.ResultCode(), 417);
  EXPECT_EQ(http.UploadSize(), 0);
  EXPECT_EQ(http.Document().Data(), "nope");
  const std::vector<std::string> expected = {"HTTP/1.1 417 Expectation Failed", "Content-Length: 4",
                                             ""};
  EXPECT_EQ(http.Headers(), expected);
}

}  // namespace
}  // namespace ov
