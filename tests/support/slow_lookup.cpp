#include "support/slow_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/background_lookup.h"
#include "net/socket_binding.h"

namespace ov::testing {
namespace {

// Shared with the replacement entry, which is a plain function; kept for the whole process, so
// a lookup still asleep when its test ends finds them.
std::atomic<int> g_delay_ms{0};
std::atomic<int> g_started{0};
std::atomic<int> g_ended{0};
std::atomic<decltype(SocketEntries::getaddrinfo)> g_library_entry{nullptr};
SocketEntries g_saved;

int OV_WSAAPI SlowGetAddrInfo(const char* host, const char* service, const TAddrInfo* hints,
                              TAddrInfo** result) {
  ++g_started;
  std::this_thread::sleep_for(std::chrono::milliseconds(g_delay_ms.load()));
  const int answer = g_library_entry.load()(host, service, hints, result);
  ++g_ended;
  return answer;
}

}  // namespace

SlowLookup::SlowLookup(std::chrono::milliseconds delay) {
  if (!SocketLibraryBound()) ADD_FAILURE() << "no bound socket library to slow down";
  g_delay_ms = static_cast<int>(delay.count());
  g_started = 0;
  g_ended = 0;
  SocketEntries slowed = Entries();
  g_library_entry = slowed.getaddrinfo;
  slowed.getaddrinfo = &SlowGetAddrInfo;
  g_saved = ReplaceEntriesForTesting(slowed);
}

SlowLookup::~SlowLookup() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_delay_ms) +
                     std::chrono::seconds(10);
  // Every lookup worker, not only the slowed call: a worker reads the binding's entries (to free
  // its answer) after the call returned, and the entries must not change beneath it.
  while (BackgroundLookup::Running() > 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(BackgroundLookup::Running(), 0) << "a lookup outlived its test";
  ReplaceEntriesForTesting(g_saved);
}

int SlowLookup::Started() const { return g_started; }

int SlowLookup::Ended() const { return g_ended; }

}  // namespace ov::testing
