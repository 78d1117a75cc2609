#include "net/background_lookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace ov {

struct BackgroundLookup::Slot {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  TVarSin sin{};
  int result = 0;
};

namespace {

std::atomic<int> g_running{0};

void Publish(BackgroundLookup::Slot& slot, const TVarSin& sin, int result) {
  {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.sin = sin;
    slot.result = result;
    slot.done = true;
  }
  slot.ended.notify_all();
}

int Lookup(const BackgroundLookup::Query& query, TVarSin& sin) {
  return ResolveSin(sin, query.host, query.port, query.family, query.protocol, query.socket_type,
                    query.prefer_ip4);
}

// The worker's whole life. The binding's use is given back before the result is published:
// a caller that sees the result may join at once, and a worker whose caller is long gone never
// touches the binding after its last release (which may unload the library).
void RunRetained(const BackgroundLookup::Query& query, BackgroundLookup::Slot& slot) {
  TVarSin sin{};
  const int result = Lookup(query, sin);
  ReleaseSocketLibrary();
  --g_running;
  Publish(slot, sin, result);
}

void RunHere(const BackgroundLookup::Query& query, BackgroundLookup::Slot& slot) {
  TVarSin sin{};
  const int result = Lookup(query, sin);
  Publish(slot, sin, result);
}

}  // namespace

BackgroundLookup::BackgroundLookup(const Query& query) : slot_(std::make_shared<Slot>()) {
  // Taken before the worker exists, so that no release in between can unload the library.
  if (!RetainSocketLibrary()) {
    RunHere(query, *slot_);
    return;
  }
  ++g_running;
  try {
    worker_ = std::thread([query, slot = slot_] { RunRetained(query, *slot); });
  } catch (const std::system_error&) {
    RunRetained(query, *slot_);
  }
}

BackgroundLookup::~BackgroundLookup() {
  if (!worker_.joinable()) return;
  bool done;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    done = slot_->done;
  }
  // A worker that has published has nothing left to do but end.
  if (done) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

bool BackgroundLookup::WaitFor(std::int32_t ms) {
  std::unique_lock<std::mutex> guard(slot_->lock);
  return slot_->ended.wait_for(guard, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                               [this] { return slot_->done; });
}

int BackgroundLookup::Result(TVarSin& sin) const {
  std::lock_guard<std::mutex> guard(slot_->lock);
  sin = slot_->sin;
  return slot_->result;
}

int BackgroundLookup::Running() { return g_running; }

}  // namespace ov
