#include "net/background_lookup.h"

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

// Runs the lookup and hands its outcome to the slot; then gives back the binding's use taken
// for it.
void RunLookup(const BackgroundLookup::Query& query, BackgroundLookup::Slot& slot, bool retained) {
  TVarSin sin{};
  const int result = ResolveSin(sin, query.host, query.port, query.family, query.protocol,
                                query.socket_type, query.prefer_ip4);
  {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.sin = sin;
    slot.result = result;
    slot.done = true;
  }
  slot.ended.notify_all();
  if (retained) ReleaseSocketLibrary();
}

}  // namespace

BackgroundLookup::BackgroundLookup(const Query& query) : slot_(std::make_shared<Slot>()) {
  // Taken here, before the worker exists, so that no release in between can unload the library.
  const bool retained = RetainSocketLibrary();
  try {
    worker_ = std::thread(
        [query, slot = slot_, retained] { RunLookup(query, *slot, retained); });
  } catch (const std::system_error&) {
    RunLookup(query, *slot_, retained);
  }
}

BackgroundLookup::~BackgroundLookup() {
  if (!worker_.joinable()) return;
  bool done;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    done = slot_->done;
  }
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

}  // namespace ov
