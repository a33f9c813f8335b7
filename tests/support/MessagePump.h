// The message pump of the tests: dispatches the calling thread's messages (module callbacks,
// timers and deferred callbacks all arrive as messages) until a condition holds or its hang
// guard gives up. Called on the test's own thread; holds nothing.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/support/HangGuard.h"

namespace Ombra {
namespace TestSupport {

// Dispatches this thread's messages until done() holds, for at most ms; returns done().
// The window is taken as it is: for the product's own periods and windows of quiet.
inline bool PumpWithin(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Short slices: some conditions change on other threads or in other processes.
    const DWORD left = static_cast<DWORD>(deadline - now);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 10 ? left : 10, QS_ALLINPUT);
  }
}

// Dispatches this thread's messages until done() holds or the hang guard of guardMs (an idle
// machine's, scaled: tests/support/HangGuard.h) gave up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD guardMs) {
  return PumpWithin(done, HangGuardMs(guardMs));
}

// Dispatches messages for a while, to show that nothing (more) arrives. Not a hang guard:
// the window is taken as it is.
inline void PumpFor(DWORD ms) {
  PumpWithin([] { return false; }, ms);
}

}  // namespace TestSupport
}  // namespace Ombra
