// The whole-operation limits with made-up millisecond ticks: deadlines from now or from the
// first byte, the earlier deadline winning, the progress watch and a wrapped tick counter.
#include <gtest/gtest.h>

#include "net/transfer_limits.h"

namespace ov {
namespace {

TEST(TransferLimits, DeadlineFromNowOrFromTheFirstByte) {
  TransferLimits limits;
  EXPECT_EQ(limits.RemainingMs(5), TransferLimits::kNoLimit);
  EXPECT_EQ(limits.Cap(-1, 5), -1);

  limits.ArmDeadline(1000, false, 100);
  EXPECT_EQ(limits.RemainingMs(600), 500);
  EXPECT_EQ(limits.Cap(-1, 600), 500);
  EXPECT_EQ(limits.Cap(200, 600), 200);
  EXPECT_FALSE(limits.Expired(1099));
  EXPECT_TRUE(limits.Expired(1100));
  // A later deadline does not replace the earlier one; disarming ends both.
  limits.ArmDeadline(5000, false, 600);
  EXPECT_TRUE(limits.Expired(1100));
  limits.DisarmDeadline();
  EXPECT_FALSE(limits.Expired(99999));

  // From the first byte: nothing runs until a byte is counted.
  limits.ArmDeadline(1000, true, 0);
  EXPECT_FALSE(limits.Expired(50000));
  limits.Count(1, 50000);
  EXPECT_EQ(limits.RemainingMs(50400), 600);
  limits.Count(1, 50900);  // later bytes do not move it
  EXPECT_TRUE(limits.Expired(51000));
}

TEST(TransferLimits, ProgressWatchWantsEnoughBytesInEveryWindow) {
  TransferLimits limits;
  limits.WatchProgress(100, 1000, 0);
  limits.Count(60, 500);
  EXPECT_EQ(limits.RemainingMs(500), 500);
  limits.Count(40, 900);  // 100 bytes: a new window starts here
  EXPECT_EQ(limits.RemainingMs(1500), 400);
  for (std::uint32_t t = 1000; t < 1900; t += 100) limits.Count(1, t);  // dripping
  EXPECT_TRUE(limits.Expired(1900));
  limits.WatchProgress(0, 1000, 0);
  EXPECT_FALSE(limits.Expired(99999));
}

TEST(TransferLimits, WrappedTickCounterKeepsTheElapsedTime) {
  TransferLimits limits;
  limits.ArmDeadline(1000, false, 0xFFFFFF00U);
  EXPECT_EQ(limits.RemainingMs(0x00000100U), 488);
  EXPECT_TRUE(limits.Expired(0x00000300U));
}

}  // namespace
}  // namespace ov
