// TimeUtils: the runtime's millisecond clock. Milliseconds counts from 1970 as the wall
// clock read at Initialize plus the elapsed multimedia-timer ticks, extended past the
// 32-bit tick counter's wrap so it never goes back. Static only; any thread may call it
// once Initialize has run (the runtime's user calls it first, before anything else).
#pragma once

#include <string>

#include "netruntime/WirecoreApi.h"

class WIRECORE_API TimeUtils {
 public:
  TimeUtils() {}
  TimeUtils(const TimeUtils&) {}
  TimeUtils& operator=(const TimeUtils&) { return *this; }

  static void Initialize();

  static long long Milliseconds();
  // Microseconds elapsed since Initialize (millisecond resolution).
  static long long Microseconds();
  static long long UnixTime_Secs();

  static long long TimeMilli_To_UnixTimeMilli(long long timeMilli);
  static long long TimeMilli_To_UnixTimeSecs(long long timeMilli);
  // Seconds in signed 32.32 fixed point, rounded to nearest; saturates beyond the range.
  static long long TimeMilli_To_Fixed64Secs(long long timeMilli);
  // Seconds since 1900 in 32.32 fixed point as the 64-bit pattern of an NTP time stamp:
  // whole seconds modulo 2^32 in the high half, the fraction in the low half. Dates
  // after 1968 have the top bit set and so read as negative numbers.
  static long long TimeMilli_To_1900Fixed64Secs(long long timeMilli);

  static int GetGMTOffset();
  // Offset in whole hours of a zone whose bias (UTC - local) is the given minutes.
  static int GMTOffsetFromBias(long biasMinutes);
  static std::string GetCurTime();
  static int Min(int a, int b);

  // One step of the extended tick counter: the tick value t placed in the 2^32 period
  // of lastTime, moved to the next period when it would fall behind lastTime.
  static long long ExtendTickCount(long long lastTime, unsigned long tick);

  static long long sMsecSince1900;
  static long long sWrapTime;
  static long long sCompareWrap;
  static long long sLastTimeMilli;
  static long long sInitialMsec;
  static long long sMsecSince1970;

 private:
  static long long ExtendedTicks();
};
