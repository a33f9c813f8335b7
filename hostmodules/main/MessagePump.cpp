/*
 * Pumps this thread's messages until a condition holds or a time runs out. PumpWithin dispatches
 * everything queued and checks done() after each batch. It then sleeps up to 10 ms, waking early
 * on any input. PumpUntil scales its time by DemoGuardMs, and PumpFor waits unscaled and never
 * ends early.
 */
#include "hostmodules/main/MessagePump.h"

#include <windows.h>

#include <cwchar>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Longest sleep between two looks at done(): some steps end without a message.
constexpr DWORD kPumpSliceMs = 10;

namespace {

bool PumpWithin(const std::function<bool()>& done, uint32_t ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Posted again so the caller's own message loop still sees the quit, and done() decides
        // the result.
        PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    const ULONGLONG left = end - now;
    // The wait is capped by the time left, so done() is checked at least once after the time runs
    // out.
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              left < kPumpSliceMs ? static_cast<DWORD>(left) : kPumpSliceMs,
                              QS_ALLINPUT);
  }
}

}  // namespace

uint32_t DemoGuardMs(uint32_t idleGuardMs) {
  static const uint32_t scale = [] {
    wchar_t text[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"OMBRA_TIME_SCALE", text, 8);
    // The buffer holds 7 characters. A longer value, an unset variable, a non-number or anything
    // outside 1 to 100 counts as 1; for example, "3" gives 3 and "200" gives 1.
    const long value = length > 0 && length < 8 ? std::wcstol(text, nullptr, 10) : 1;
    return value >= 1 && value <= 100 ? static_cast<uint32_t>(value) : 1u;
  }();
  return idleGuardMs * scale;
}

bool PumpUntil(const std::function<bool()>& done, uint32_t guardMs) {
  return PumpWithin(done, DemoGuardMs(guardMs));
}

void PumpFor(uint32_t ms) {
  PumpWithin([] { return false; }, ms);
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
