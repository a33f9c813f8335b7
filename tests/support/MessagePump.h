// The message pump of the tests: dispatches the calling thread's messages (module callbacks,
// timers and deferred callbacks all arrive as messages) until a condition holds or the time
// is up. Called on the test's own thread; holds nothing.
#pragma once

#include <windows.h>

#include <functional>

namespace Ombra {
namespace TestSupport {

// Dispatches this thread's messages until done() holds or timeoutMs passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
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

// Dispatches messages for a while, to show that nothing (more) arrives.
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace TestSupport
}  // namespace Ombra
