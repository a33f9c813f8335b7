// Utility.dll stand-in: queues deferred callbacks until the test delivers them.
#include <windows.h>

#include <vector>

#include "tests/utility/fakes/FakeModules.h"

using namespace Ombra::Client::Utility;
using OmbraTest::FakeUtilityRecord;

namespace {

struct Pending {
  IAsyncCallBackEvent* handler;
  int value;
  void* object;
};

FakeUtilityRecord g_record;
// Callbacks waiting for FakeUtilityDeliver, in request order.
std::vector<Pending> g_pending;

class FakeFilter : public ISensitiveWordsFilter {
 public:
  bool LoadWordList(const wchar_t*) override { return true; }
  bool Filter(wchar_t*) override { return false; }
};

FakeFilter g_filter;

}  // namespace

extern "C" {

__declspec(dllexport) ISensitiveWordsFilter* __cdecl GetSensitiveWordsFilter() { return &g_filter; }

// A null handler is refused with 0 and is neither counted nor queued.
__declspec(dllexport) int __cdecl RequestAsyncCallBack(IAsyncCallBackEvent* handler, int value,
                                                       void* object) {
  if (handler == nullptr) return 0;
  ++g_record.requests;
  g_pending.push_back({handler, value, object});
  return 1;
}

// Counted even when nothing is queued for the handler. Every queued entry of that handler is
// dropped, and the others keep their order.
__declspec(dllexport) void __cdecl RemoveAsyncCallBackEventHandler(IAsyncCallBackEvent* handler) {
  ++g_record.removals;
  g_record.lastRemoved = handler;
  std::vector<Pending> kept;
  for (const Pending& pending : g_pending) {
    if (pending.handler != handler) kept.push_back(pending);
  }
  g_pending.swap(kept);
}

__declspec(dllexport) FakeUtilityRecord* __cdecl FakeUtilityGetRecord() { return &g_record; }

__declspec(dllexport) int __cdecl FakeUtilityDeliver() {
  std::vector<Pending> due;
  // Taking the queue first empties it, so callbacks requested from inside OnAsyncCallBack wait for
  // the next delivery instead of running in this loop.
  due.swap(g_pending);
  for (const Pending& pending : due)
    pending.handler->OnAsyncCallBack(pending.value, pending.object);
  return static_cast<int>(due.size());
}

}  // extern "C"
