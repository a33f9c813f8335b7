/*
 * Checks TimeUtils against fixed numbers: extending a 32-bit tick count past its wrap, the clock's
 * start and its never falling back, conversions from milliseconds to seconds and to 32.32
 * fixed-point seconds, the 1900-based stamp, the bias-to-hours offset and the layout of the
 * current-time text.
 */
#include <gtest/gtest.h>

#include <climits>

#include "netruntime/TimeUtils.h"

TEST(TimeUtils, ExtendedTickCounterKeepsRisingAcrossTheWrap) {
  const long long last = 0x00000003FFFFFFF0LL;
  // The low 32 bits of last are 0xFFFFFFF0; a tick of 0x10 lies 0x20 beyond them once the counter
  // has wrapped, so the result rises by 0x20 instead of dropping.
  EXPECT_EQ(TimeUtils::ExtendTickCount(last, 0x10), last + 0x20);
  // A tick of 0xFFFFFFF5 has not wrapped yet and sits 5 above the low bits.
  EXPECT_EQ(TimeUtils::ExtendTickCount(last, 0xFFFFFFF5u), last + 5);
  // With nothing before, the tick is taken as it stands.
  EXPECT_EQ(TimeUtils::ExtendTickCount(0, 1234), 1234);
}

TEST(TimeUtils, ClockStartsAtTheWallClockAndNeverGoesBack) {
  TimeUtils::Initialize();
  long long initial = TimeUtils::sInitialMsec;
  TimeUtils::Initialize();  // a second call changes nothing
  EXPECT_EQ(TimeUtils::sInitialMsec, initial);

  long long first = TimeUtils::Milliseconds();
  EXPECT_GT(first, 1600000000000LL);  // after 2020: milliseconds since 1970
  EXPECT_LE(first, TimeUtils::Milliseconds());
  EXPECT_GE(TimeUtils::Microseconds(), 0);
  // Seconds of the same clock: between two readings of it, however far apart they fall.
  const long long seconds = TimeUtils::UnixTime_Secs();
  EXPECT_LE(first / 1000, seconds);
  EXPECT_LE(seconds, TimeUtils::Milliseconds() / 1000);
}

TEST(TimeUtils, ConversionsFollowTheTable) {
  struct Case {
    // unixSecs truncates toward zero (-1500 gives -1, -999 gives 0); fixed holds the seconds with
    // 32 fraction bits, so 1000 ms is 1 << 32.
    long long ms, unixSecs, fixed;
  } cases[] = {
      {1000, 1, 0x100000000LL},
      {1, 0, 4294967},
      {-1500, -1, -6442450943LL},
      // Truncation applies to the sum, not to its seconds and fraction apart.
      {-1000, -1, -4294967295LL},
      {-1, 0, -4294966},
      {-999, 0, -4290672328LL},
      {0, 0, 0},
      // Today's times: the plain product ms x 4294967.296 would not fit 64 bits.
      {1800000000123LL, 1800000000, (1800000000LL << 32) + 528280977},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeUtils::TimeMilli_To_UnixTimeMilli(c.ms), c.ms);
    EXPECT_EQ(TimeUtils::TimeMilli_To_UnixTimeSecs(c.ms), c.unixSecs) << c.ms;
    // For 1800000000123 ms the fraction is 0.123 x 2^32 = 528280977.4, truncated to 528280977.
    EXPECT_EQ(TimeUtils::TimeMilli_To_Fixed64Secs(c.ms), c.fixed) << c.ms;
  }
  // The two extremes come back as they are rather than overflowing.
  EXPECT_EQ(TimeUtils::TimeMilli_To_Fixed64Secs(LLONG_MAX), LLONG_MAX);
  EXPECT_EQ(TimeUtils::TimeMilli_To_Fixed64Secs(LLONG_MIN), LLONG_MIN);
}

TEST(TimeUtils, NtpStampCountsFrom1900) {
  const unsigned long long epoch1970 = 2208988800ULL << 32;
  // Zero milliseconds, the 1970 epoch, puts 2208988800 seconds in the whole-second half.
  EXPECT_EQ(static_cast<unsigned long long>(TimeUtils::TimeMilli_To_1900Fixed64Secs(0)), epoch1970);
  // 1500 ms adds one whole second plus half a second, which is 2^31 in the fraction.
  EXPECT_EQ(static_cast<unsigned long long>(TimeUtils::TimeMilli_To_1900Fixed64Secs(1500)),
            epoch1970 + (1ULL << 32) + (1ULL << 31));
  EXPECT_EQ(static_cast<unsigned long long>(TimeUtils::TimeMilli_To_1900Fixed64Secs(-1000)),
            epoch1970 - (1ULL << 32));
}

TEST(TimeUtils, OffsetIsTheNegatedBiasInWholeHours) {
  // -330 minutes negated is 5.5 hours, truncated to 5.
  EXPECT_EQ(TimeUtils::GMTOffsetFromBias(-330), 5);
  EXPECT_EQ(TimeUtils::GMTOffsetFromBias(-480), 8);
  EXPECT_EQ(TimeUtils::GMTOffsetFromBias(300), -5);
  EXPECT_EQ(TimeUtils::GMTOffsetFromBias(0), 0);
}

TEST(TimeUtils, CurrentTimeTextHasTheFixedLayout) {
  std::string text = TimeUtils::GetCurTime();
  // The separators sit at fixed positions in a 19-character text.
  ASSERT_EQ(text.size(), 19u);
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[16], ':');
  EXPECT_EQ(TimeUtils::Min(3, -2), -2);
}
