#pragma once
// The local wall-clock time, as the computer's owner reads it.

namespace ov {

struct LocalTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalTime Now() const = 0;
};

}  // namespace ov
