/*
 * Reads the local wall-clock time with GetLocalTime, keeping every field down to seconds and
 * dropping milliseconds.
 */
#include "platform/win32/win32_local_clock.h"

#include <windows.h>

namespace ov {

LocalTime Win32LocalClock::Now() const {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace ov
