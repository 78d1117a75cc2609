// The name lookup of a connect runs beside the socket's thread: a slow one keeps the heartbeat
// firing at its rate, a stop or the lookup limit ends the wait at once while the lookup itself
// is left to end on its own, and the results are those of the lookup made directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "block_socket_fixture.h"
#include "net/socket_binding.h"
#include "support/bound_sockets.h"
#include "support/slow_lookup.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class NameLookupWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.Bind("127.0.0.1", "0");
    listener_.Listen();
    ASSERT_EQ(listener_.LastError(), 0);
    port_ = std::to_string(listener_.GetLocalSinPort());
  }

  testing::BoundSockets bound_;
  testing::TestTcpSocket listener_;
  std::string port_;
};

TEST_F(NameLookupWaitTest, SlowLookupKeepsTheHeartbeatAtItsRateAndThenConnects) {
  testing::SlowLookup slow(2000ms);
  testing::TestTcpSocket socket;
  socket.HeartbeatRate = 50;
  std::vector<std::int64_t> beats;
  testing::Stopwatch watch;
  socket.OnHeartbeat = [&](TBlockSocket&) { beats.push_back(watch.Ms()); };
  socket.Connect("localhost", port_);
  const std::int64_t took = watch.Ms();

  EXPECT_EQ(socket.LastError(), 0) << socket.LastErrorDesc();
  EXPECT_EQ(socket.GetRemoteSinIP(), "127.0.0.1");
  EXPECT_EQ(slow.Started(), 1);
  EXPECT_GE(took, 2000);
  // One beat every 50 ms from the start to the lookup's end; a few late ones on a busy machine.
  EXPECT_GE(beats.size(), 30U);
  EXPECT_LE(static_cast<std::int64_t>(beats.size()), took / 50 + 1);
  std::int64_t longest = beats.empty() ? took : beats.front();
  for (std::size_t i = 1; i < beats.size(); ++i) {
    longest = std::max(longest, beats[i] - beats[i - 1]);
  }
  EXPECT_LT(longest, 200) << "the heartbeat stopped for " << longest << " ms";
}

struct GiveUpCase {
  const char* name;
  bool heartbeat;               // HeartbeatRate 50, else none
  std::int32_t stop_after_ms;   // StopFlag set this late (by the heartbeat, else by another
                                // thread); -1: never
  std::int32_t lookup_timeout;  // LookupTimeout
  std::int32_t error;
  std::int64_t earliest_ms;
  std::int64_t latest_ms;
};

// The socket ends its wait and is gone long before the lookup ends: the lookup's late result
// must land nowhere (the sanitizers watch), and the next connect works as ever.
TEST_F(NameLookupWaitTest, StopOrLookupLimitEndsTheWaitAndTheLookupEndsOnItsOwn) {
  const GiveUpCase cases[] = {
      {"StopFlag from the heartbeat", true, 100, 0, ws::kWsaEConnAborted, 100, 300},
      {"StopFlag from another thread, no heartbeat", false, 100, 0, ws::kWsaEConnAborted, 100, 300},
      // The limit is counted on the socket's millisecond tick, which may be a tick coarser.
      {"lookup limit", true, -1, 300, ws::kWsaTryAgain, 280, 500},
  };
  for (const GiveUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SlowLookup slow(2000ms);
    std::int64_t took = 0;
    {
      auto socket = std::make_unique<testing::TestTcpSocket>();
      socket->LookupTimeout = c.lookup_timeout;
      testing::Stopwatch watch;
      std::thread stopper;
      if (!c.heartbeat) {
        TBlockSocket* target = socket.get();
        stopper = std::thread([target, &c] {
          std::this_thread::sleep_for(std::chrono::milliseconds(c.stop_after_ms));
          target->StopFlag = true;
        });
      } else {
        socket->HeartbeatRate = 50;
        socket->OnHeartbeat = [&](TBlockSocket& sender) {
          if (c.stop_after_ms >= 0 && watch.Ms() >= c.stop_after_ms) sender.StopFlag = true;
        };
      }
      testing::EventRecorder events;
      events.Attach(*socket);
      socket->Connect("localhost", port_);
      took = watch.Ms();
      if (stopper.joinable()) stopper.join();
      EXPECT_EQ(socket->LastError(), c.error);
      EXPECT_EQ(events.Count(HR_Error), 1);
      EXPECT_FALSE(socket->StopFlag) << "a stop is used up by the wait it ended";
      EXPECT_EQ(socket->Socket(), ws::kInvalidSocket) << "no handle without an address";
    }
    EXPECT_GE(took, c.earliest_ms);
    EXPECT_LT(took, c.latest_ms);
    EXPECT_EQ(slow.Ended(), 0) << "the lookup was still running when the socket went";
  }
  testing::TestTcpSocket after;
  after.Connect("localhost", port_);
  EXPECT_EQ(after.LastError(), 0) << after.LastErrorDesc();
}

// A program may end while a lookup it gave up on still runs: the exit neither waits for the
// lookup nor trips over it (the sanitizers' exit checks run in the ending process too).
TEST_F(NameLookupWaitTest, ProcessEndsWhileALookupStillRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::Stopwatch watch;
  EXPECT_EXIT(
      {
        testing::SlowLookup slow(60s);
        testing::TestTcpSocket socket;
        socket.LookupTimeout = 200;
        socket.Connect("localhost", port_);
        const bool left_running =
            socket.LastError() == ws::kWsaTryAgain && slow.Started() == 1 && slow.Ended() == 0;
        std::exit(left_running ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_LT(watch.Ms(), 20000) << "the exit waited for the lookup";
}

struct SameResultCase {
  const char* host;
  const char* port;
  TSocketFamily family;
  int address_family;
};

TEST_F(NameLookupWaitTest, ResultsAreThoseOfTheDirectLookup) {
  const SameResultCase cases[] = {
      {"localhost", "80", SF_IP4, ws::kAfInet},
      {"127.0.0.1", "21", SF_IP4, ws::kAfInet},
      {"::1", "443", SF_IP6, ws::kAfInet6},
      {"localhost", "0", SF_IP4, ws::kAfInet},
      {"no-such-host.invalid", "80", SF_IP4, ws::kAfInet},
  };
  for (const SameResultCase& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.port);
    TVarSin direct;
    const int direct_result = ResolveSin(direct, c.host, c.port, c.address_family, ws::kIpProtoTcp,
                                         ws::kSockStream, true);
    testing::TestTcpSocket socket;
    socket.SetFamily(c.family);
    socket.SetRemoteSin(c.host, c.port);
    EXPECT_EQ(socket.LastError(), direct_result);
    EXPECT_EQ(std::memcmp(&socket.RemoteSin(), &direct, sizeof direct), 0);
  }
  testing::TestTcpSocket plain;
  plain.Connect("localhost", port_);
  EXPECT_EQ(plain.LastError(), 0) << plain.LastErrorDesc();
  EXPECT_EQ(plain.GetRemoteSinIP(), "127.0.0.1");
}

}  // namespace
}  // namespace ov
