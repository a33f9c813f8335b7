// Small helpers shared by the utility tests: a message pump that waits on the queue instead
// of sleeping, and a recording owner of deferred callbacks.
#pragma once

#include <windows.h>

#include <functional>

#include "utility/UtilityModule.h"
#include "tests/support/MessagePump.h"

namespace OmbraTest {

const DWORD kPumpWaitMs = 10000;

// Dispatches this thread's messages until done() holds or kPumpWaitMs pass; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done) {
  return Ombra::TestSupport::PumpUntil(done, kPumpWaitMs);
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
