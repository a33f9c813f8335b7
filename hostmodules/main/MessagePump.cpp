#include "hostmodules/main/MessagePump.h"

#include <windows.h>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Longest sleep between two looks at done(): some steps end without a message.
constexpr DWORD kPumpSliceMs = 10;

bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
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
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              left < kPumpSliceMs ? static_cast<DWORD>(left) : kPumpSliceMs,
                              QS_ALLINPUT);
  }
}

void PumpFor(uint32_t ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
