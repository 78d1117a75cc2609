#pragma once
// The local time through GetLocalTime.

#include "platform/local_clock.h"

namespace ov {

class Win32LocalClock : public LocalClock {
 public:
  LocalTime Now() const override;
};

}  // namespace ov
