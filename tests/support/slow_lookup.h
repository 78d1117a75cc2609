// Test helper (for a bound socket library): while alive, every getaddrinfo made through the
// socket binding first waits the given time, then answers as the library does. Lookups begun and
// ended are counted, and the destructor waits (bounded) for the lookup workers still running
// before it puts the library's entry back, so a lookup left behind by a socket that gave up ends
// inside the test that started it.
#pragma once

#include <chrono>

namespace ov::testing {

class SlowLookup {
 public:
  explicit SlowLookup(std::chrono::milliseconds delay);
  ~SlowLookup();
  SlowLookup(const SlowLookup&) = delete;
  SlowLookup& operator=(const SlowLookup&) = delete;

  int Started() const;
  int Ended() const;
};

}  // namespace ov::testing
