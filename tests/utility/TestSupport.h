// Small helpers shared by the utility tests: a message pump that waits on the queue instead
// of sleeping, and a recording owner of deferred callbacks.
#pragma once

#include <windows.h>

#include <functional>

#include "utility/UtilityModule.h"

namespace OmbraTest {

const DWORD kPumpWaitMs = 10000;

// Dispatches this thread's messages until done() holds or kPumpWaitMs pass; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kPumpWaitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpWaitMs - elapsed, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

class RecordingAsyncOwner : public Ombra::Client::Utility::IAsyncCallBackEvent {
 public:
  void OnAsyncCallBack(int value, void* object) override {
    ++calls;
    lastValue = value;
    lastObject = object;
    threadId = GetCurrentThreadId();
  }
  int calls = 0;
  int lastValue = -1;
  void* lastObject = nullptr;
  DWORD threadId = 0;
};

}  // namespace OmbraTest
