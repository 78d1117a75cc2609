// The HTTP download driver against scripted servers: naming, resuming, redirects, error replies,
// cut-off bodies, stop and pause, and the events the application sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download_fixture.h"
#include "net/stream.h"
#include "support/live_heap.h"

namespace ov {
namespace {

using testing::DownloadFixture;
using testing::DownloadPattern;
using testing::GetHead;
using testing::PeerUrl;
using testing::Response;
using testing::ScriptedPeer;

using HttpDriver = DownloadFixture;

// One download whose 3000-byte body comes in two pieces with pauses, to fix the order of the
// events the application sees.
TEST_F(HttpDriver, EventSequenceOfOneDownload) {
  const std::string body = DownloadPattern(3000);
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/pub/setup.rar"))
      .Send("HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n")
      .Wait(50)
      .Send(body.substr(0, 1000))
      .Wait(50)
      .Send(body.substr(1000))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/pub/setup.rar"), "setup.rar");
  ASSERT_TRUE(peer.WaitDone());
  // gtest streams the message only when the expectation fails, so front() is read only when there
  // is a failure to show.
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
  EXPECT_EQ(folder.Read("setup.rar"), body);
  EXPECT_FALSE(folder.Exists("setup.rar.part"));
  // HR_ReadCount comes once, before the body, between merged monitor calls; Before and After
  // bracket the whole start.
  const std::vector<std::string> expected = {"Before",  "HR_Connect",     "Monitor", "HR_ReadCount",
                                             "Monitor", "HR_SocketClose", "After"};
  EXPECT_EQ(events, expected);
  ASSERT_EQ(read_counts.size(), 1u);
  // The pair is (total, already on disk): 3000 from Content-Length, and 0 since no part file was
  // there.
  EXPECT_EQ(read_counts[0], std::make_pair(3000, 0));
  EXPECT_TRUE(statuses.empty()) << "the engine's own status changes raise no event";
  // A completed download leaves the status at stDownload.
  EXPECT_EQ(downloader.DownloadStatus(), stDownload);
}

// The local name: from the URL without its query, or given (a trailing ".part" is kept once);
// a finished download replaces an older file of the same name.
TEST_F(HttpDriver, NamesTheFinalFile) {
  // The query is dropped; a given "b.zip.part" loses one ".part"; ".party" is not that suffix; and
  // an older, longer file is replaced whole, with none of its tail left.
  struct Case {
    std::string path, name, file, existing;
  } cases[] = {{"/pub/file.zip?x=1", "", "file.zip", ""},
               {"/a", "b.zip.part", "b.zip", ""},
               {"/a.party.zip", "", "a.party.zip", ""},
               {"/c", "c.bin", "c.bin", "an older and longer file"}};
  for (const Case& c : cases) {
    // Written before the fetch so that replacing an existing file is tested.
    if (!c.existing.empty()) folder.Write(c.file, c.existing);
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, c.path))
        .Send(Response("200 OK", "data"))
        .Close()
        .Start();
    Fetch(PeerUrl(peer, c.path), c.name);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_TRUE(peer.Failures().empty()) << c.path;
    EXPECT_EQ(folder.Read(c.file), "data") << c.path;
    EXPECT_FALSE(folder.Exists(c.file + ".part")) << c.path;
  }
}

TEST_F(HttpDriver, ResumeWhoseRestArrivesWithTheHeadGetsTheFinalName) {
  // A four-byte part file makes the driver ask for bytes from 4 on. The 206's range 4-9/10 fits,
  // so the six bytes are appended and all ten bytes take the final name.
  folder.Write("x.bin.part", "abcd");
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/x.bin", "Range: bytes=4-\r\n"))
      .Send(Response("206 Partial Content", "efghij", "Content-Range: bytes 4-9/10\r\n"))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/x.bin"), "x.bin");
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
  EXPECT_EQ(folder.Read("x.bin"), "abcdefghij");
  EXPECT_FALSE(folder.Exists("x.bin.part"));
}

TEST_F(HttpDriver, ResumedCountsStartFromThePartFile) {
  folder.Write("x.rar.part", std::string(1000, 'p'));
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/x.rar", "Range: bytes=1000-\r\n"))
      .Send(
          "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 1000-1499/1500\r\n"
          "Content-Length: 500\r\n\r\n")
      .Wait(50)
      .Send(std::string(500, 'q'))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/x.rar"), "x.rar");
  ASSERT_TRUE(peer.WaitDone());
  ASSERT_EQ(read_counts.size(), 1u);
  // The total is the whole file's 1500, taken from Content-Range, and done starts at the part
  // file's 1000, not at zero.
  EXPECT_EQ(read_counts[0], std::make_pair(1500, 1000));
  EXPECT_EQ(folder.Read("x.rar"), std::string(1000, 'p') + std::string(500, 'q'));
}

// A redirect is followed through the same part file, wherever Location points.
TEST_F(HttpDriver, FollowsRedirects) {
  struct Case {
    const char* label;
    bool other_server;
    std::string location_line;  // %s: absolute URL of the target
    std::string target_path;
  } cases[] = {{"absolute", true, "Location: %s\r\n", "/new/setup.rar"},
               {"relative", false, "Location: ../new/setup.rar\r\n", "/new/setup.rar"},
               {"lower case", false, "location: /moved.rar\r\n", "/moved.rar"}};
  for (const Case& c : cases) {
    ScriptedPeer first;
    ScriptedPeer second;
    // In the same-server cases the target is the first peer itself, so the second exchange is
    // appended to its script and one peer serves both requests in turn.
    ScriptedPeer& target = c.other_server ? second : first;
    std::string location = c.location_line;
    if (const auto at = location.find("%s"); at != std::string::npos) {
      // Only the absolute case has %s; it becomes the full URL of the second peer.
      location.replace(at, 2, PeerUrl(target, c.target_path));
    }
    first.StepLimit(3000)
        .Expect(GetHead(first, "/old/setup.rar"))
        .Send(Response("302 Found", "moved", location))
        .Close();
    target.StepLimit(3000)
        .Expect(GetHead(target, c.target_path))
        .Send(Response("200 OK", "the file"))
        .Close();
    first.Start();
    // The second peer is started only when the redirect goes to it.
    if (c.other_server) second.Start();
    // The fixture lives across the cases, so earlier events are dropped before each one.
    events.clear();
    Fetch(PeerUrl(first, "/old/setup.rar"), "setup.rar");
    EXPECT_TRUE(first.WaitDone()) << c.label;
    EXPECT_TRUE(first.Failures().empty()) << c.label << ": " << first.Failures().front();
    if (c.other_server) {
      EXPECT_TRUE(second.Failures().empty()) << c.label;
    }
    EXPECT_EQ(folder.Read("setup.rar"), "the file") << c.label;
    EXPECT_FALSE(folder.Exists("setup.rar.part")) << c.label;
    EXPECT_EQ(events.front(), "Before");
    // Before is raised for each request, the redirect and its target, while After comes once at
    // the end.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Before"), 2) << c.label;
    EXPECT_EQ(events.back(), "After");
    // Removed so that the next case's file comes from its own download.
    std::filesystem::remove(folder.File("setup.rar"));
  }
}

// The first answer sets a cookie. The second peer expects a head with no Cookie line, so a cookie
// carried to the other host would break its expected head.
TEST_F(HttpDriver, RedirectToAnotherHostCarriesNoCookies) {
  ScriptedPeer first;
  ScriptedPeer second;
  first.StepLimit(3000)
      .Expect(GetHead(first, "/a"))
      .Send(Response("302 Found", "",
                     "Set-Cookie: session=secret\r\nLocation: " + PeerUrl(second, "/b") + "\r\n"))
      .Close()
      .Start();
  second.StepLimit(3000)
      .Expect(GetHead(second, "/b"))
      .Send(Response("200 OK", "ok"))
      .Close()
      .Start();
  Fetch(PeerUrl(first, "/a"), "a.bin");
  // The second peer is the last one used, so its end marks the end of the download.
  ASSERT_TRUE(second.WaitDone());
  EXPECT_TRUE(second.Failures().empty()) << second.Failures().front();
  EXPECT_EQ(folder.Read("a.bin"), "ok");
}

TEST_F(HttpDriver, RedirectLoopEndsAfterTenHops) {
  ScriptedPeer peer;
  peer.StepLimit(3000);
  // Eleven scripted exchanges: the first request and ten followed redirects. The eleventh 302 is
  // not followed.
  for (int i = 0; i <= 10; ++i) {
    peer.Accept()
        .Expect(GetHead(peer, "/loop"))
        .Send(Response("302 Found", "", "Location: /loop\r\n"))
        .Close();
  }
  peer.Start();
  Fetch(PeerUrl(peer, "/loop"), "loop.bin");
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Connections(), 11);
  EXPECT_FALSE(folder.Exists("loop.bin"));
  EXPECT_FALSE(folder.Exists("loop.bin.part")) << "no byte came: no part file stays";
  EXPECT_EQ(Closes().size(), 1u) << "the failed end is reported once";
  const TDownloadResult& result = downloader.LastResult();
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(result.Failure, TDownloadFailure::RedirectFailed);
  EXPECT_EQ(result.ReplyCode, 302);
  // The detail names the hop count and the looping URL.
  EXPECT_NE(result.Detail.find("11 hops"), std::string::npos) << result.Detail;
  EXPECT_NE(result.Detail.find(PeerUrl(peer, "/loop")), std::string::npos) << result.Detail;
}

// A 302 with no Location makes no further request (one connection), and the start fails as a
// redirect failure.
TEST_F(HttpDriver, RedirectWithoutLocationFails) {
  ScriptedPeer peer;
  peer.StepLimit(3000).Expect(GetHead(peer, "/a")).Send(Response("302 Found", "x")).Close().Start();
  Fetch(PeerUrl(peer, "/a"), "a.bin");
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_EQ(peer.Connections(), 1);
  EXPECT_FALSE(folder.Exists("a.bin"));
  EXPECT_FALSE(folder.Exists("a.bin.part"));
  EXPECT_EQ(downloader.LastResult().Failure, TDownloadFailure::RedirectFailed);
}

TEST_F(HttpDriver, ServerErrorIsNotReportedAndLeavesNoErrorPage) {
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/a"))
      .Send(Response("500 Internal Server Error", "<h1>oops</h1>"))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/a"), "a.bin");
  ASSERT_TRUE(peer.WaitDone());
  // An error reply raises no socket-close event, unlike the failure at the end of the redirect
  // loop.
  EXPECT_TRUE(Closes().empty());
  EXPECT_FALSE(folder.Exists("a.bin.part")) << "no byte came: no part file stays";
  EXPECT_FALSE(folder.Exists("a.bin"));
  const TDownloadResult& result = downloader.LastResult();
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(result.Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(result.ReplyCode, 500);
  // ReplyText holds the status text without the code.
  EXPECT_EQ(result.ReplyText, "Internal Server Error");
}

// A body cut off by the server stays a part file holding a prefix of the body; the next start
// asks for the rest and completes it byte for byte.
TEST_F(HttpDriver, CutOffBodyStaysPartAndResumes) {
  // Only 200000 of the announced 300000 bytes are sent before the connection is reset.
  const std::size_t size = 300000;
  const std::string body = DownloadPattern(size);
  {
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, "/f"))
        .Send("HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n" + body.substr(0, 200000))
        .Wait(200)
        .Reset()
        .Start();
    Fetch(PeerUrl(peer, "/f"), "f.bin");
    ASSERT_TRUE(peer.WaitDone());
  }
  EXPECT_FALSE(folder.Exists("f.bin"));
  // What reached the disk may be less than what was sent, so the second start is built from the
  // part file's actual size.
  const std::string part = folder.Read("f.bin.part");
  ASSERT_TRUE(folder.Exists("f.bin.part"));
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), size);
  // The part holds the body's first bytes, unchanged.
  EXPECT_EQ(part, body.substr(0, part.size()));
  const std::string from = std::to_string(part.size());
  ScriptedPeer peer;
  // The second request asks for the rest from the part's size, and the 206 answers with exactly
  // that range.
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/f", "Range: bytes=" + from + "-\r\n"))
      .Send(Response("206 Partial Content", body.substr(part.size()),
                     "Content-Range: bytes " + from + "-299999/300000\r\n"))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/f"), "f.bin");
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
  EXPECT_TRUE(folder.Read("f.bin") == body);
}

// The path ends in a slash, so the URL gives no name, and the driver probes with a ranged request
// for a Content-Disposition name.
TEST_F(HttpDriver, NameProbe) {
  struct Case {
    std::string header;
    std::string file;  // empty: no usable name
  } cases[] = {{"Content-Disposition: attachment; filename=\"a b.zip\"\r\n", "a b.zip"},
               {"Content-Disposition: attachment; filename=../../etc/evil.zip\r\n", "evil.zip"},
               {"Content-Disposition: attachment; filename=\"..\"\r\n", ""}};
  for (const Case& c : cases) {
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, "/dl/", "Range: bytes=0-1024\r\n"))
        .Send(Response("206 Partial Content", "x", c.header))
        .Close();
    // Only a usable name leads to a second, plain request for the file.
    if (!c.file.empty()) {
      peer.Accept()
          .Expect(GetHead(peer, "/dl/"))
          .Send(Response("200 OK", "zipdata", c.header))
          .Close();
    }
    peer.Start();
    if (c.file.empty()) {
      // With no usable name the start throws, asking for the file name.
      try {
        Fetch(PeerUrl(peer, "/dl/"), "");
        ADD_FAILURE() << "no error for " << c.header;
      } catch (const EDownloadError& error) {
        EXPECT_STREQ(error.what(), "Favor informar o nome do arquivo para download!");
      }
    } else {
      Fetch(PeerUrl(peer, "/dl/"), "");
      EXPECT_EQ(folder.Read(c.file), "zipdata") << c.header;
    }
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_TRUE(peer.Failures().empty()) << c.header << peer.Failures().front();
  }
  // The ../../etc/ in the offered name created no folder beside the test folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.Path()).parent_path() / "etc"));
}

// The ten-byte part file makes the driver ask for bytes from 10 on, which the server refuses with
// 416.
TEST_F(HttpDriver, RangeNotSatisfiable) {
  struct Case {
    const char* label;
    std::string content_range;
    std::string file;  // what the start leaves under the final name
  } cases[] = {{"complete", "Content-Range: bytes */10\r\n", "0123456789"},
               {"other size", "Content-Range: bytes */7\r\n", "abcdefg"},
               {"no Content-Range, same size", "", "0123456789"},
               {"no Content-Range, other size", "", "abcdefg"}};
  for (const Case& c : cases) {
    folder.Write("r.bin.part", "0123456789");
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, "/r", "Range: bytes=10-\r\n"))
        .Send(Response("416 Range Not Satisfiable", "<html>no</html>", c.content_range))
        .Close();
    // Without Content-Range, the driver learns the size from a HEAD request.
    if (c.content_range.empty()) {
      // The size is learnt with a HEAD request.
      const std::string head = GetHead(peer, "/r");
      peer.Accept()
          .Expect("HEAD" + head.substr(3))
          .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.file.size()) + "\r\n\r\n")
          .Close();
    }
    // A size other than the part's 10 bytes means the part is not the file, so it is fetched
    // afresh. A size of 10 means the part is already complete and takes the final name without a
    // new body.
    if (c.file != "0123456789") {
      // A part file that is not the file: fetched afresh.
      peer.Accept().Expect(GetHead(peer, "/r")).Send(Response("200 OK", c.file)).Close();
    }
    peer.Start();
    Fetch(PeerUrl(peer, "/r"), "r.bin");
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_TRUE(peer.Failures().empty()) << c.label << ": " << peer.Failures().front();
    EXPECT_FALSE(folder.Exists("r.bin.part")) << c.label;
    EXPECT_EQ(folder.Read("r.bin"), c.file) << c.label;
    EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Completed) << c.label;
    std::filesystem::remove(folder.File("r.bin"));
  }
}

// Each way a start fails is told by its cause, with the numbers that go with it.
TEST_F(HttpDriver, LastResultTellsWhyAStartFailed) {
  // A peer made and destroyed leaves a port nobody listens on, so connecting to it is refused.
  int closed_port = 0;
  {
    ScriptedPeer gone;
    closed_port = gone.Port();
  }
  downloader.SetDownloadUrl("http://127.0.0.1:" + std::to_string(closed_port) + "/x");
  downloader.SetDownloadNomeArq("x.bin");
  downloader.StartDownload();
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(downloader.LastResult().Failure, TDownloadFailure::ConnectionRefused);
  EXPECT_EQ(downloader.LastResult().ErrorCode, 10061);
  // With no connection, no part file is made.
  EXPECT_FALSE(folder.Exists("x.bin.part"));

  struct Case {
    const char* label;
    std::string answer;
    TDownloadFailure failure;
    std::int32_t reply;
  } cases[] = {
      {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", TDownloadFailure::ConnectionCut,
       200},
      {"status", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
       TDownloadFailure::ServerReply, 403},
      {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nZZ\r\n",
       TDownloadFailure::Protocol, 200},
      {"lying range",
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\n"
       "Content-Length: 5\r\n\r\nfghij",
       TDownloadFailure::Protocol, 206},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    peer.StepLimit(3000).Expect(GetHead(peer, "/x")).Send(c.answer).Close().Start();
    Fetch(PeerUrl(peer, "/x"), "x.bin");
    ASSERT_TRUE(peer.WaitDone());
    const TDownloadResult& result = downloader.LastResult();
    EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed) << c.label;
    EXPECT_EQ(result.Failure, c.failure) << c.label;
    // ReplyCode keeps the status of the answer even when the failure lies in its body.
    EXPECT_EQ(result.ReplyCode, c.reply) << c.label;
    // Removes what a failed case left, so the next case starts without a part file and sends no
    // Range line that its script does not expect.
    std::filesystem::remove(folder.File("x.bin.part"));
  }

  // A part file that cannot be opened (here a folder of that name) raises, and the result
  // says why.
  std::filesystem::create_directory(folder.File("held.bin.part"));
  downloader.SetDownloadUrl("http://127.0.0.1:" + std::to_string(closed_port) + "/held");
  downloader.SetDownloadNomeArq("held.bin");
  EXPECT_THROW(downloader.StartDownload(), EDownloadError);
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Failed);
  // The URL points at the closed port, yet the failure is FileInUse, so the part file is opened
  // before any connection is tried.
  EXPECT_EQ(downloader.LastResult().Failure, TDownloadFailure::FileInUse);
  EXPECT_FALSE(downloader.LastResult().Detail.empty());
}

#ifndef _WIN32
// A part file on a disk with no space left (here /dev/full behind a link of the part file's
// name): the start fails as a full disk, with the system's error, not as any write error.
TEST_F(HttpDriver, PartFileOnAFullDiskFailsAsDiskFull) {
  std::filesystem::create_symlink("/dev/full", folder.File("full.bin.part"));
  const std::string body = DownloadPattern(5000);
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/full"))
      .Send(Response("200 OK", body))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/full"), "full.bin");
  ASSERT_TRUE(peer.WaitDone());
  const TDownloadResult& result = downloader.LastResult();
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(result.Failure, TDownloadFailure::DiskFull);
  // SystemError keeps the system's error of the failed write, here ENOSPC from /dev/full.
  EXPECT_EQ(result.SystemError, ENOSPC);
  EXPECT_FALSE(folder.Exists("full.bin"));
}
#endif

// The progress events: the total is the file's size (unknown for chunks until the end), the
// bytes that came with the head count, and the last event shows the whole file.
TEST_F(HttpDriver, ProgressEndsAtTheWholeFile) {
  const std::string body = DownloadPattern(3000);
  struct Case {
    const char* label;
    std::string answer;
  } cases[] = {
      {"sized, body with the head", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3E8\r\n" +
                      body.substr(0, 1000) + "\r\n7D0\r\n" + body.substr(1000) + "\r\n0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    // Replaces the fixture's monitor handler, so this test sees only the (to, done) pairs.
    downloader.SetOnHookMonitor([&seen](TBlockSocket&, std::int32_t to, std::int32_t done, double,
                                        std::uint16_t, std::uint16_t,
                                        std::uint16_t) { seen.emplace_back(to, done); });
    ScriptedPeer peer;
    peer.StepLimit(3000).Expect(GetHead(peer, "/p")).Send(c.answer).Close().Start();
    Fetch(PeerUrl(peer, "/p"), "p.bin");
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_TRUE(folder.Read("p.bin") == body) << c.label;
    ASSERT_FALSE(seen.empty()) << c.label;
    // The last event shows 3000 of 3000 in both cases, so a chunked download's total is known by
    // its end.
    EXPECT_EQ(seen.back(), std::make_pair(3000, 3000)) << c.label;
    for (const auto& [to, done] : seen) {
      // A total of 0 means not yet known, as with chunks; otherwise done never passes the total.
      EXPECT_TRUE(to == 0 || done <= to) << c.label << ": " << done << " of " << to;
    }
    std::filesystem::remove(folder.File("p.bin"));
  }
}

// The name probe reads only the answer's head: a server that ignores the range and sends a
// large body costs no memory.
TEST_F(HttpDriver, NameProbeReadsOnlyTheHead) {
  ScriptedPeer peer;
  // The answer claims 64 MiB and sends 1024 pieces of 64 KiB, ignoring the requested range.
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/dl/", "Range: bytes=0-1024\r\n"))
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 67108864\r\n\r\n")
      .SendRepeatedly(std::string(65536, 'b'), 1024, 0)
      .Close()
      .Start();
#if defined(OV_HEAP_BYTES)
  // Where the build can count heap bytes, the peak is sampled at each monitor call during the
  // probe.
  const std::size_t before = OV_HEAP_BYTES();
  std::size_t peak = before;
  downloader.SetOnHookMonitor([&peak](TBlockSocket&, std::int32_t, std::int32_t, double,
                                      std::uint16_t, std::uint16_t,
                                      std::uint16_t) { peak = std::max(peak, OV_HEAP_BYTES()); });
#endif
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(Fetch(PeerUrl(peer, "/dl/"), ""), EDownloadError);  // no name offered
  // Within two seconds the probe cannot have waited for the whole claimed body.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
#if defined(OV_HEAP_BYTES)
  // The heap grew by less than 4 MiB, far below the 64 MiB offered.
  EXPECT_LT(peak, before + 4 * 1024 * 1024);
#endif
}

TEST_F(HttpDriver, ResumeAnsweredWithWholeFileRestarts) {
  // Five bytes in the part file make the driver ask for bytes from 5 on.
  folder.Write("w.bin.part", "stale");
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/w", "Range: bytes=5-\r\n"))
      .Send(Response("200 OK", "complete file"))
      .Close()
      .Start();
  Fetch(PeerUrl(peer, "/w"), "w.bin");
  ASSERT_TRUE(peer.WaitDone());
  // A 200 to a ranged request carries the whole file, so the stale bytes are dropped, not kept in
  // front.
  EXPECT_EQ(folder.Read("w.bin"), "complete file");
}

// Stop deletes the part file, pause keeps it; either way one status event, from the setter.
TEST_F(HttpDriver, StopAndPauseFromMonitor) {
  for (const TDownloadStatus wanted : {stStop, stPause}) {
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, "/big"))
        .Send("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n")
        .SendRepeatedly(std::string(1000, 'z'), 50, 20)
        .Close();
    peer.Start();
    statuses.clear();
    // The status is set once some of the body is on disk, and only while it differs, so a repeated
    // monitor call raises no second status event.
    on_monitor = [this, wanted] {
      // Once some of the body is on disk.
      if (downloader.Engine().BytesDownloaded() > 0 && downloader.DownloadStatus() != wanted) {
        downloader.SetDownloadStatus(wanted);
      }
    };
    Fetch(PeerUrl(peer, "/big"), "big.bin");
    // Cleared so that the handler, which captures wanted, does not act in the next case.
    on_monitor = nullptr;
    EXPECT_EQ(statuses, std::vector<TDownloadStatus>{wanted});
    EXPECT_EQ(downloader.DownloadStatus(), wanted);
    // Stop deletes the part file; pause keeps it.
    EXPECT_EQ(folder.Exists("big.bin.part"), wanted == stPause);
    if (wanted == stPause) {
      const std::string kept = folder.Read("big.bin.part");
      EXPECT_FALSE(kept.empty());
      // The kept bytes come only from the body, which is all 'z'.
      EXPECT_EQ(kept, std::string(kept.size(), 'z'));
    }
    EXPECT_FALSE(folder.Exists("big.bin"));
    EXPECT_EQ(downloader.LastResult().Outcome,
              wanted == stPause ? TDownloadOutcome::Paused : TDownloadOutcome::Stopped);
  }
}

// A resumed download's speed counts only the bytes of this transfer: 4 MiB already on disk
// would otherwise show as thousands of KB/s for 20 KiB that took a third of a second.
TEST_F(HttpDriver, SpeedAndRemainingTimeCountOnlyThisTransfer) {
  // 4 MiB already on disk, plus 10 pieces of 2048 bytes, 20 KiB, for this transfer.
  constexpr std::size_t kResumed = 4 << 20;
  constexpr int kChunks = 10;
  constexpr std::size_t kChunk = 2048;
  // The part file makes the request start at byte 4194304.
  folder.Write("s.bin.part", std::string(kResumed, 'r'));
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/s", "Range: bytes=" + std::to_string(kResumed) + "-\r\n"))
      .Send("HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(kResumed) +
            "-" + std::to_string(kResumed + kChunks * kChunk - 1) + "/" +
            std::to_string(kResumed + kChunks * kChunk) +
            "\r\nContent-Length: " + std::to_string(kChunks * kChunk) + "\r\n\r\n")
      .SendRepeatedly(std::string(kChunk, 's'), kChunks, 30)
      .Close()
      .Start();
  double last_speed = -1;
  int last_sec = -1;
  downloader.SetOnHookMonitor([&](TBlockSocket&, std::int32_t, std::int32_t, double speed,
                                  std::uint16_t, std::uint16_t, std::uint16_t sec) {
    last_speed = speed;
    last_sec = sec;
  });
  const auto started = std::chrono::steady_clock::now();
  Fetch(PeerUrl(peer, "/s"), "s.bin");
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(peer.WaitDone());
  // 4194304 resumed bytes plus 20480 new ones.
  ASSERT_EQ(folder.Size("s.bin"), static_cast<std::int64_t>(kResumed + kChunks * kChunk));
  // 20480 bytes are 20 KiB; the speed is compared in KiB per second.
  const double transferred_kib = kChunks * kChunk / 1024.0;
  // At least what arrived over the whole call, at most what arrived over the peer's pauses.
  EXPECT_GE(last_speed, transferred_kib / took);
  // 20 KiB over 0.2 s gives at most 100, whereas counting the 4 MiB already on disk would give
  // thousands.
  EXPECT_LE(last_speed, transferred_kib / 0.2);
  EXPECT_EQ(last_sec, 0) << "nothing is left to download";
}

// The finished file replaces the old one in one step. While another program holds the old
// one open (Windows refuses the replacement then) the driver retries for a short while; when
// it stays held the download fails with the rename message and neither file is lost.
TEST_F(HttpDriver, FinishedFileReplacesAHeldOldOne) {
  // As the expectations below take it, a 300 ms hold ends within the driver's retries on Windows
  // and a 3000 ms hold outlasts them.
  for (const int hold_ms : {300, 3000}) {
    SCOPED_TRACE(hold_ms);
    folder.Write("h.bin", "old content");
    ScriptedPeer peer;
    peer.StepLimit(3000)
        .Expect(GetHead(peer, "/h"))
        .Send(Response("200 OK", "new"))
        .Close()
        .Start();
    std::string error;
    // The old file is held open for reading and writing while the download finishes.
    auto held = FileStream::Open(folder.File("h.bin"), FileStream::Mode::OpenReadWrite, &error);
    ASSERT_TRUE(held) << error;
    // Closes the held file after hold_ms from another thread, while the fetch may still be
    // retrying.
    std::thread release([&held, hold_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
      held.reset();
    });
    std::string message;
    try {
      Fetch(PeerUrl(peer, "/h"), "h.bin");
    } catch (const EDownloadError& failure) {
      message = failure.what();
    }
    // Joined before the checks, so the file is released in both cases.
    release.join();
    ASSERT_TRUE(peer.WaitDone());
#ifdef _WIN32
    const bool replaced = hold_ms < 1000;
#else
    const bool replaced = true;  // POSIX renames onto an open file
#endif
    if (replaced) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(folder.Read("h.bin"), "new");
      EXPECT_FALSE(folder.Exists("h.bin.part"));
    } else {
      EXPECT_EQ(message, "Não foi possível renomear o arquivo: " + folder.File("h.bin.part") +
                             " para " + folder.File("h.bin"));
      // When the replacement fails, both files survive: the old one unchanged, and the new bytes
      // in the part file.
      EXPECT_EQ(folder.Read("h.bin"), "old content");
      EXPECT_EQ(folder.Read("h.bin.part"), "new");
      std::filesystem::remove(folder.File("h.bin.part"));
    }
  }
}

// A StartDownload call made from a monitor callback of a running download.
TEST_F(HttpDriver, StartFromInsideARunningDownloadIsRefused) {
  ScriptedPeer peer;
  peer.StepLimit(3000)
      .Expect(GetHead(peer, "/n"))
      .Send("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n")
      .Wait(50)
      .Send("nested")
      .Close()
      .Start();
  std::string message;
  on_monitor = [this, &message] {
    // Only the first attempt counts; later monitor calls leave the message as it is.
    if (!message.empty()) return;
    try {
      downloader.StartDownload();
      message = "no error";
    } catch (const EDownloadError& error) {
      message = error.what();
    }
  };
  Fetch(PeerUrl(peer, "/n"), "n.bin");
  // The nested start is refused with an error, and the running download still completes.
  EXPECT_EQ(message, "Um download já está em andamento; aguarde o seu término.");
  EXPECT_EQ(folder.Read("n.bin"), "nested");
}

TEST_F(HttpDriver, ProxySettingsReachTheClientWithAGivenName) {
  ScriptedPeer proxy;
  // The proxy reads only the first 40 bytes, the start of the request line, before answering.
  proxy.StepLimit(3000).Receive(40).Send(Response("200 OK", "via proxy")).Close().Start();
  downloader.Proxy().ProxyHost = proxy.Host();
  downloader.Proxy().ProxyPort = proxy.PortText();
  // The named host is never contacted by the test; the request goes to the proxy.
  Fetch("http://download.example/p.bin", "p.bin");
  ASSERT_TRUE(proxy.WaitDone());
  // Through a proxy the request line carries the whole URL, with the default port 80 written out.
  EXPECT_EQ(proxy.Received().substr(0, 40), "GET http://download.example:80/p.bin HTT");
  EXPECT_EQ(folder.Read("p.bin"), "via proxy");
}

}  // namespace
}  // namespace ov
