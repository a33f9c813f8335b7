// Small helpers shared by the utility tests: a message pump that waits on the queue instead
// of sleeping, and a recording owner of deferred callbacks.
#pragma once

#include <windows.h>

#include <functional>

#include "utility/UtilityModule.h"
#include "tests/support/MessagePump.h"

namespace OmbraTest {

// ms, idle: the hang guard of the utility tests' waits (scaled by OMBRA_TIME_SCALE).
const DWORD kPumpWaitMs = 10000;

// Dispatches this thread's messages until done() holds or the hang guard gave up; false then.
inline bool PumpUntil(const std::function<bool()>& done) {
  return Ombra::TestSupport::PumpUntil(done, kPumpWaitMs);
}

// Waits for a handle of another thread or process; kPumpWaitMs only guards against a hang.
inline bool Signalled(HANDLE handle) {
  return WaitForSingleObject(handle, Ombra::TestSupport::HangGuardMs(kPumpWaitMs)) == WAIT_OBJECT_0;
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
