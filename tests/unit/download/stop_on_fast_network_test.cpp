// Stop and pause while the server streams as fast as loopback allows: the download returns at
// once, the socket's monitor event never nests in itself (a close from it once drained the
// connection, one nested close per packet, until the stack ran out), the part file holds a
// clean beginning of the file (pause) or is gone (stop), and a paused file resumes. And a
// server that never answers the connection is given up after the component's connect limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "download_fixture.h"
#include "net/block_socket.h"

namespace ov {
namespace {

using testing::DownloadFixture;
using testing::DownloadPattern;
using testing::GetHead;
using testing::PeerUrl;
using testing::ScriptedPeer;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kChunk = 65521;  // the peer sends this piece over and over
constexpr std::int64_t kChunks = 256;   // 16 MiB in all
constexpr std::int64_t kFileSize = kChunk * kChunks;
constexpr std::int32_t kFlagAfter = 2 << 20;

// `count` bytes of the served file from `offset` on.
std::string FileBytes(std::int64_t offset, std::int64_t count) {
  static const std::string chunk = DownloadPattern(kChunk);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  while (count > 0) {
    const std::int64_t at = offset % kChunk;
    const std::int64_t take = std::min(count, kChunk - at);
    bytes.append(chunk, static_cast<std::size_t>(at), static_cast<std::size_t>(take));
    offset += take;
    count -= take;
  }
  return bytes;
}

class FastNetwork : public DownloadFixture {
 protected:
  // Runs one download that the monitor event stops or pauses after kFlagAfter bytes.
  void FetchAndFlag(TDownloadStatus wanted) {
    ScriptedPeer peer;
    peer.StepLimit(5000)
        .Expect(GetHead(peer, "/big"))
        .Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kFileSize) + "\r\n\r\n")
        .SendRepeatedly(FileBytes(0, kChunk), kChunks, 0)
        .Close()
        .Start();
    downloader.SetOnHookStatus(
        [this](TBlockSocket& sender, THookSocketReason reason, std::int32_t, std::int32_t) {
          if (reason == HR_Connect) CountMonitorNesting(sender);
        });
    downloader.SetOnHookMonitor([this, wanted](TBlockSocket&, std::int32_t, std::int32_t done,
                                               double, std::uint16_t, std::uint16_t,
                                               std::uint16_t) {
      if (flagged_at != Clock::time_point{}) {
        ++monitors_after_flag;
      } else if (done >= kFlagAfter) {
        flagged_at = Clock::now();
        downloader.SetDownloadStatus(wanted);
      }
    });
    Fetch(PeerUrl(peer, "/big"), "big.bin");
    returned_at = Clock::now();
  }

  // Wraps the socket's own monitor event to see how deep it nests.
  void CountMonitorNesting(TBlockSocket& sender) {
    THookMonitor inner = sender.OnMonitor;
    sender.OnMonitor = [this, inner](TBlockSocket& s, bool writing, const void* buffer,
                                     std::int32_t len) {
      max_depth = std::max(max_depth, ++depth);
      inner(s, writing, buffer, len);
      --depth;
    };
  }

  Clock::time_point flagged_at{};
  Clock::time_point returned_at{};
  int monitors_after_flag = 0;
  int depth = 0;
  int max_depth = 0;
};

TEST_F(FastNetwork, StopEndsAtOnceAndDeletesThePartFile) {
  FetchAndFlag(stStop);
  ASSERT_NE(flagged_at, Clock::time_point{}) << "the download never reached the flag";
  EXPECT_LT(returned_at - flagged_at, std::chrono::seconds(1));
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(monitors_after_flag, 1) << "the close comes with the next block";
  EXPECT_FALSE(folder.Exists("big.bin.part"));
  EXPECT_FALSE(folder.Exists("big.bin"));
}

TEST_F(FastNetwork, PauseEndsAtOnceKeepsACleanPartFileThatResumes) {
  FetchAndFlag(stPause);
  ASSERT_NE(flagged_at, Clock::time_point{}) << "the download never reached the flag";
  EXPECT_LT(returned_at - flagged_at, std::chrono::seconds(1));
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(monitors_after_flag, 1) << "the close comes with the next block";
  EXPECT_FALSE(folder.Exists("big.bin"));
  const std::int64_t kept = folder.Size("big.bin.part");
  ASSERT_GT(kept, 0);
  // The part file lags the network by at most the reader's block, and never runs ahead.
  EXPECT_LE(kept, kFlagAfter + 2 * (1 << 20));
  ASSERT_TRUE(folder.Read("big.bin.part") == FileBytes(0, kept)) << "not a clean beginning";

  // The next start asks for the rest and completes the file.
  ScriptedPeer peer;
  const std::int64_t rest = kFileSize - kept;
  peer.StepLimit(5000)
      .Expect(GetHead(peer, "/big", "Range: bytes=" + std::to_string(kept) + "-\r\n"))
      .Send("HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(kept) + "-" +
            std::to_string(kFileSize - 1) + "/" + std::to_string(kFileSize) +
            "\r\nContent-Length: " + std::to_string(rest) + "\r\n\r\n" + FileBytes(kept, rest))
      .Close()
      .Start();
  downloader.SetDownloadStatus(stNone);
  downloader.SetOnHookMonitor(nullptr);
  downloader.SetOnHookStatus(nullptr);
  Fetch(PeerUrl(peer, "/big"), "big.bin");
  ASSERT_TRUE(peer.WaitDone());
  EXPECT_TRUE(peer.Failures().empty()) << peer.Failures().front();
  EXPECT_FALSE(folder.Exists("big.bin.part"));
  EXPECT_EQ(folder.Size("big.bin"), kFileSize);
  EXPECT_TRUE(folder.Read("big.bin") == FileBytes(0, kFileSize)) << "resumed file differs";
}

// The installer gives up on a server that does not answer the connection within its own
// limit, set on the download component.
using SilentServer = DownloadFixture;

TEST_F(SilentServer, ConnectTimeoutIsADownloadSetting) {
  testing::UnansweredListener listener;
  if (!listener.Full()) GTEST_SKIP() << "the system answered every connection attempt";
  downloader.Proxy().ProxyTimeout = 10000;
  downloader.Proxy().ConnectTimeout = 500;
  const auto started = Clock::now();
  Fetch("http://" + listener.Host() + ":" + listener.PortText() + "/f.bin", "f.bin");
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(std::count(events.begin(), events.end(), "HR_Connect"), 1);
  EXPECT_FALSE(folder.Exists("f.bin"));
}

}  // namespace
}  // namespace ov
