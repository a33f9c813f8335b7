#include "netruntime/TimeUtils.h"

#include <windows.h>
#include <mmsystem.h>

#include <climits>
#include <cstdio>
#include <ctime>

#include "netruntime/Mutex.h"

namespace {

const long long kSecondsFrom1900To1970 = 2208988800LL;
const long long kTickPeriod = 0x100000000LL;  // the 32-bit tick counter wraps here
const long long kHighHalfMask = static_cast<long long>(0xFFFFFFFF00000000ULL);
const long long kFixedOne = 0x100000000LL;  // 1 second in 32.32 fixed point
const long long kMsPerSecond = 1000;

Mutex& TimeMutex() {
  static Mutex mutex;
  return mutex;
}

// ms x 2^32 / 1000 + 0.5, truncated toward zero. Split into whole seconds and the
// remaining milliseconds so that no intermediate product overflows.
long long FixedFromMilli(long long ms, bool* overflow) {
  long long seconds = ms / kMsPerSecond;
  long long rest = ms % kMsPerSecond;
  *overflow = seconds > (LLONG_MAX / kFixedOne) || seconds <= (LLONG_MIN / kFixedOne);
  if (*overflow) return 0;
  // ms x 4294967.296 + 0.5, truncated toward zero: the whole seconds exactly, then the
  // sub-second part, whose remainder decides the truncation of the sum as a whole.
  const long long scaled = rest * kFixedOne + kMsPerSecond / 2;
  const long long whole = seconds * kFixedOne + scaled / kMsPerSecond;
  const long long remainder = scaled % kMsPerSecond;
  if (remainder > 0 && whole < 0) return whole + 1;
  if (remainder < 0 && whole > 0) return whole - 1;
  return whole;
}

}  // namespace

long long TimeUtils::sMsecSince1900 = 0;
long long TimeUtils::sWrapTime = 0;
long long TimeUtils::sCompareWrap = 0;
long long TimeUtils::sLastTimeMilli = 0;
long long TimeUtils::sInitialMsec = 0;
long long TimeUtils::sMsecSince1970 = 0;

long long TimeUtils::ExtendTickCount(long long lastTime, unsigned long tick) {
  long long candidate = (lastTime & kHighHalfMask) + static_cast<long long>(tick & 0xFFFFFFFFUL);
  if (candidate < lastTime) candidate += kTickPeriod;
  return candidate;
}

long long TimeUtils::ExtendedTicks() {
  MutexLocker lock(&TimeMutex());
  sLastTimeMilli = ExtendTickCount(sLastTimeMilli, timeGetTime());
  return sLastTimeMilli;
}

void TimeUtils::Initialize() {
  MutexLocker lock(&TimeMutex());
  if (sInitialMsec != 0) return;
  sMsecSince1900 = kSecondsFrom1900To1970;
  sWrapTime = kTickPeriod;
  sCompareWrap = kHighHalfMask;
  sLastTimeMilli = 0;
  sMsecSince1970 = 0;
  sInitialMsec = ExtendedTicks();
  if (sInitialMsec == 0) {
    // The tick counter reads 0 only in the first millisecond of the machine (or at a
    // wrap); shift the origin so a second Initialize still sees an initialised clock.
    sInitialMsec = -1;
  }
  sMsecSince1970 = static_cast<long long>(time(nullptr)) * kMsPerSecond;
}

long long TimeUtils::Milliseconds() {
  long long ticks = ExtendedTicks();
  return ticks + sMsecSince1970 - sInitialMsec;
}

long long TimeUtils::Microseconds() {
  // From the extended counter, so the value keeps rising across the tick counter's wrap.
  return (ExtendedTicks() - sInitialMsec) * kMsPerSecond;
}

long long TimeUtils::UnixTime_Secs() { return Milliseconds() / kMsPerSecond; }

long long TimeUtils::TimeMilli_To_UnixTimeMilli(long long timeMilli) { return timeMilli; }

long long TimeUtils::TimeMilli_To_UnixTimeSecs(long long timeMilli) {
  return timeMilli / kMsPerSecond;
}

long long TimeUtils::TimeMilli_To_Fixed64Secs(long long timeMilli) {
  bool overflow = false;
  long long fixed = FixedFromMilli(timeMilli, &overflow);
  if (overflow) return timeMilli < 0 ? LLONG_MIN : LLONG_MAX;
  return fixed;
}

long long TimeUtils::TimeMilli_To_1900Fixed64Secs(long long timeMilli) {
  // Unsigned arithmetic modulo 2^64 keeps the NTP bit pattern exact for every input.
  long long seconds = timeMilli / kMsPerSecond;
  long long rest = timeMilli % kMsPerSecond;
  if (rest < 0) {
    rest += kMsPerSecond;
    --seconds;
  }
  unsigned long long whole = static_cast<unsigned long long>(seconds + kSecondsFrom1900To1970);
  unsigned long long fraction =
      (static_cast<unsigned long long>(rest) * kFixedOne + kMsPerSecond / 2) / kMsPerSecond;
  return static_cast<long long>((whole << 32) + fraction);
}

int TimeUtils::GMTOffsetFromBias(long biasMinutes) { return static_cast<int>(-biasMinutes / 60); }

int TimeUtils::GetGMTOffset() {
  TIME_ZONE_INFORMATION zone;
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return GMTOffsetFromBias(zone.Bias);
}

std::string TimeUtils::GetCurTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
           now.wHour, now.wMinute, now.wSecond);
  return text;
}

int TimeUtils::Min(int a, int b) { return a < b ? a : b; }
