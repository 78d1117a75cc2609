/*
 * Tracks up to two limits on a millisecond tick clock, a deadline and a minimum-progress window,
 * and reports the milliseconds left under the nearer one. A deadline armed from the first byte
 * stays pending until Count sees bytes. Count also restarts the progress window each time enough
 * bytes arrive.
 */
#include "net/transfer_limits.h"

#include <algorithm>

namespace ov {

std::int32_t TransferLimits::Left(std::uint32_t start, std::int32_t span, std::uint32_t now) {
  // Signed distance: a tick counter that wrapped still gives the right elapsed time.
  const auto elapsed = static_cast<std::int64_t>(static_cast<std::int32_t>(now - start));
  // The clamp caps the result at `span`, so a `now` before `start` gives the full span. Example:
  // start 0xFFFFFFF0, now 0x10 and span 100 give elapsed 32 and 68 left.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(span - elapsed, 0, span));
}

void TransferLimits::ArmDeadline(std::int32_t ms, bool from_first_byte, std::uint32_t now) {
  if (ms <= 0) return;
  // Only a running deadline can be kept; a pending one is always replaced.
  if (state_.deadline_armed && !state_.deadline_pending &&
      Left(state_.deadline_start, state_.deadline_ms, now) <= ms) {
    return;  // the running deadline ends first
  }
  state_.deadline_armed = true;
  state_.deadline_pending = from_first_byte;
  state_.deadline_ms = ms;
  state_.deadline_start = now;
}

void TransferLimits::DisarmDeadline() {
  state_.deadline_armed = false;
  state_.deadline_pending = false;
}

void TransferLimits::WatchProgress(std::int32_t bytes, std::int32_t ms, std::uint32_t now) {
  const bool on = bytes > 0 && ms > 0;
  state_.progress_bytes = on ? bytes : 0;
  state_.progress_ms = on ? ms : 0;
  state_.window_start = now;
  state_.window_bytes = 0;
}

void TransferLimits::StopWatchingProgress() { WatchProgress(0, 0, 0); }

void TransferLimits::Count(std::int64_t bytes, std::uint32_t now) {
  if (bytes <= 0) return;
  if (state_.deadline_armed && state_.deadline_pending) {
    state_.deadline_pending = false;
    state_.deadline_start = now;
  }
  if (state_.progress_bytes > 0) {
    state_.window_bytes += bytes;
    // Watching 1000 bytes per 5000 ms, counts of 600 then 500 restart the window at the second
    // call.
    if (state_.window_bytes >= state_.progress_bytes) {
      state_.window_start = now;
      state_.window_bytes = 0;
    }
  }
}

bool TransferLimits::Expired(std::uint32_t now) const { return RemainingMs(now) == 0; }

std::int32_t TransferLimits::RemainingMs(std::uint32_t now) const {
  std::int32_t left = kNoLimit;
  if (state_.deadline_armed && !state_.deadline_pending) {
    left = std::min(left, Left(state_.deadline_start, state_.deadline_ms, now));
  }
  if (state_.progress_bytes > 0) {
    left = std::min(left, Left(state_.window_start, state_.progress_ms, now));
  }
  return left;
}

std::int32_t TransferLimits::Cap(std::int32_t timeout, std::uint32_t now) const {
  const std::int32_t left = RemainingMs(now);
  // kNoLimit comes back when no limit is active. A negative timeout is taken as unlimited, so the
  // remaining limit alone applies.
  if (left == kNoLimit) return timeout;
  return timeout < 0 ? left : std::min(timeout, left);
}

}  // namespace ov
