// The download component against a real nginx on loopback: new files, resumes, a server that
// ignores ranges, a complete part file, a missing file and a 1 GiB download in bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "support/download_test_folder.h"
#include "support/live_heap.h"
#include "support/nginx_server.h"
#include "support/requirements.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::NginxServer;

// Fixture that starts an nginx for every test and serves the same content_ at /setup.rar and
// /whole/setup.rar, so the two paths differ only in how they answer a Range request.
class NginxDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_REQUIRE_PROGRAM(nginx, NginxServer::ProgramName(), "nginx-light");
    std::string error;
    // Under /whole/ the server ignores Range and always sends the whole file.
    server_ = NginxServer::Start(nginx, &error, "location /whole/ { max_ranges 0; }");
    // A fatal failure in SetUp keeps the test body from running, so no test uses a null server_.
    ASSERT_NE(server_, nullptr) << error;
    // The folder must exist before the loop writes whole/setup.rar into it.
    std::filesystem::create_directories(server_->Root() + "/whole");
    content_ = DownloadPattern(100000);
    for (const char* name : {"/setup.rar", "/whole/setup.rar"}) {
      std::ofstream(server_->Root() + name, std::ios::binary) << content_;
    }
    downloader_.SetProtocolo(protHTTP);
    downloader_.SetDownloadDest(folder_.Path());
    // Only HR_SocketClose is counted; the tests that check closes_ expect one, the single HTTP
    // connection of one request.
    downloader_.SetOnHookStatus(
        [this](TBlockSocket&, THookSocketReason reason, std::int32_t, std::int32_t) {
          if (reason == HR_SocketClose) ++closes_;
        });
  }

  void Fetch(const std::string& path, const std::string& name) {
    downloader_.SetDownloadUrl(server_->Url(path));
    downloader_.SetDownloadNomeArq(name);
    downloader_.StartDownload();
  }

  std::unique_ptr<NginxServer> server_;
  std::string content_;
  DownloadTestFolder folder_;
  int closes_ = 0;
  TDownloader downloader_;
};

TEST_F(NginxDownload, NewFile) {
  Fetch("/setup.rar", "setup.rar");
  EXPECT_EQ(downloader_.Engine().ResultCode(), 200);
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
  EXPECT_EQ(closes_, 1);
}

TEST_F(NginxDownload, ResumesFromAPartFile) {
  folder_.Write("setup.rar.part", content_.substr(0, 4096));
  Fetch("/setup.rar", "setup.rar");
  // 206 Partial Content shows the server honoured a range that starts at the part file's 4096
  // bytes.
  EXPECT_EQ(downloader_.Engine().ResultCode(), 206);
  EXPECT_EQ(downloader_.Engine().BytesResumed(), 4096);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
}

// The part file holds 'X' bytes that are not the file's beginning, and /whole/ answers 200 with
// the full body, so the downloader must start the file afresh rather than append; otherwise the
// result would begin with 4096 X bytes.
TEST_F(NginxDownload, PartFileAnsweredWithTheWholeFileRestarts) {
  folder_.Write("setup.rar.part", std::string(4096, 'X'));
  Fetch("/whole/setup.rar", "setup.rar");
  EXPECT_EQ(downloader_.Engine().ResultCode(), 200);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
}

// A part file as long as the server's file asks for a range past its end; nginx answers 416, and
// the downloader takes the part file as finished and gives it the final name.
TEST_F(NginxDownload, CompletePartFileIsFinishedBy416) {
  folder_.Write("setup.rar.part", content_);
  Fetch("/setup.rar", "setup.rar");
  EXPECT_EQ(downloader_.Engine().ResultCode(), 416);
  EXPECT_EQ(downloader_.LastResult().Outcome, TDownloadOutcome::Completed);
  EXPECT_TRUE(folder_.Read("setup.rar") == content_);
  EXPECT_FALSE(folder_.Exists("setup.rar.part"));
}

// A 404 must leave the part file's bytes as they were, so a later try can still resume from them.
TEST_F(NginxDownload, MissingFileLeavesThePartFileAlone) {
  folder_.Write("gone.rar.part", "kept bytes");
  Fetch("/gone.rar", "gone.rar");
  EXPECT_EQ(downloader_.Engine().ResultCode(), 404);
  EXPECT_EQ(folder_.Read("gone.rar.part"), "kept bytes");
  EXPECT_FALSE(folder_.Exists("gone.rar"));
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(downloader_.LastResult().Failure, TDownloadFailure::ServerReply);
  EXPECT_EQ(downloader_.LastResult().ReplyText, "Not Found");
}

// Peak memory of the process while 1 GiB flows: the live heap under the address sanitizer
// (whose quarantine would swamp the resident size), the resident high-water mark otherwise.
class PeakMemory {
 public:
  // start_ is read when the object is built, so Growth counts only what the process gains from
  // that point on.
  PeakMemory() : start_(Now()) {}
  void Sample() { peak_ = std::max(peak_, Now()); }
  // Samples once more before subtracting, so the final reading counts even when the monitor hook
  // never sampled.
  std::int64_t Growth() {
    Sample();
    return peak_ - start_;
  }

 private:
  // Returns bytes: the live heap size when OV_HEAP_BYTES is defined, otherwise the VmHWM line of
  // /proc/self/status, the kernel's peak resident size in KiB, times 1024. Tokens are read until
  // that key; if it never appears, kib stays 0.
  static std::int64_t Now() {
#ifdef OV_HEAP_BYTES
    return static_cast<std::int64_t>(OV_HEAP_BYTES());
#else
    std::ifstream status("/proc/self/status");
    std::string key;
    std::int64_t kib = 0;
    while (status >> key) {
      if (key == "VmHWM:") {
        status >> kib;
        break;
      }
    }
    return kib * 1024;
#endif
  }

  std::int64_t start_;
  std::int64_t peak_ = 0;
};

TEST_F(NginxDownload, OneGibibyteInBoundedMemory) {
  // 1 << 30 is 1073741824 bytes.
  constexpr std::int64_t kSize = 1LL << 30;
  const std::string source = server_->Root() + "/big.bin";
  {
    std::ofstream(source, std::ios::binary).put('\0');
    // The one written byte makes the file exist; resizing it to kSize adds a hole that reads as
    // zeros.
    std::filesystem::resize_file(source, kSize);  // sparse: zeros that take no disk
    // Opening with ios::in as well keeps the existing bytes; an ofstream opened for output alone
    // would truncate the file to zero.
    std::ofstream patch(source, std::ios::binary | std::ios::in);
    patch.seekp(kSize - 5);
    // The last 5 bytes become "last!", so the tail check below proves the full length arrived and
    // that the end was written rather than left as zeros.
    patch << "last!";
  }
  PeakMemory memory;
  std::int64_t monitors = 0;
  downloader_.SetOnHookMonitor([&](TBlockSocket&, std::int32_t, std::int32_t, double, std::uint16_t,
                                   std::uint16_t, std::uint16_t) {
    // Samples on every 64th monitor call only, to keep the reads of memory use rare while data
    // flows.
    if (++monitors % 64 == 0) memory.Sample();
  });
  Fetch("/big.bin", "big.bin");
  std::filesystem::remove(source);
  const std::string result = folder_.File("big.bin");
  ASSERT_TRUE(std::filesystem::exists(result));
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(result)), kSize);
  {
    std::ifstream in(result, std::ios::binary);
    in.seekg(kSize - 5);
    std::string tail(5, '\0');
    in.read(tail.data(), 5);
    EXPECT_EQ(tail, "last!");
  }
  std::filesystem::remove(result);
  // 64 << 20 is 67108864 bytes, one sixteenth of the file, so passing shows the body was not held
  // in memory.
  EXPECT_LT(memory.Growth(), 64LL << 20);
  // Proves the monitor hook ran, so the peak was sampled during the transfer and not only at its
  // end.
  EXPECT_GT(monitors, 0);
}

}  // namespace
}  // namespace ov
