// Whole-operation limits of a socket, on top of the per-wait timeouts of its readers: a
// deadline for one operation (a proxy negotiation, a response head, a reply) and a progress
// watch for a data transfer (at least N bytes in every M ms). A peer that drips one byte just
// before each wait runs out keeps every single wait alive; these limits still end it.
// Times are 32-bit millisecond ticks (MillisecondTick); the class itself never reads a clock,
// so it is tested with made-up ticks.
#pragma once

#include <cstdint>
#include <limits>

namespace ov {

class TransferLimits {
 public:
  static constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

  // A deadline `ms` from `now`, or from the first byte counted after `now` when
  // `from_first_byte`. An earlier deadline already running stays in force. 0 or less: none.
  void ArmDeadline(std::int32_t ms, bool from_first_byte, std::uint32_t now);
  void DisarmDeadline();
  // At least `bytes` must arrive in every `ms` milliseconds from `now` on; 0 in either: off.
  void WatchProgress(std::int32_t bytes, std::int32_t ms, std::uint32_t now);
  void StopWatchingProgress();
  // Counts received bytes: starts a first-byte deadline, feeds the progress watch.
  void Count(std::int64_t bytes, std::uint32_t now);

  // True once the deadline has passed or the progress watch has seen too little.
  bool Expired(std::uint32_t now) const;
  // Milliseconds until Expired becomes true; kNoLimit while nothing is armed.
  std::int32_t RemainingMs(std::uint32_t now) const;
  // `timeout` (-1 = none) shortened to RemainingMs.
  std::int32_t Cap(std::int32_t timeout, std::uint32_t now) const;

  // Everything the limits hold, for putting back what an operation found when it started.
  struct State {
    bool deadline_armed = false;
    bool deadline_pending = false;  // waits for the first byte
    std::int32_t deadline_ms = 0;
    std::uint32_t deadline_start = 0;
    std::int32_t progress_bytes = 0;
    std::int32_t progress_ms = 0;
    std::uint32_t window_start = 0;
    std::int64_t window_bytes = 0;
  };
  const State& Save() const { return state_; }
  void Restore(const State& state) { state_ = state; }

 private:
  static std::int32_t Left(std::uint32_t start, std::int32_t span, std::uint32_t now);

  State state_;
};

}  // namespace ov
