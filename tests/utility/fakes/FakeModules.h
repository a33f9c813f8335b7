// Stand-ins for the hall's Network.dll and Utility.dll that record how the utility library
// calls them. Each exports, besides the real module's exports, one function through which
// the test reads the record and steers the fake.
#pragma once

#include "utility/UtilityModule.h"

namespace OmbraTest {

struct FakeNetworkRecord {
  int created = 0;
  int configured = 0;
  int configureValue = -1;
  int closed = 0;
  int released = 0;
  int releaseFlag = -1;
  int state = 0;            // what GetState answers
  bool failCreate = false;  // CreateConnection gives null
};

struct FakeUtilityRecord {
  int requests = 0;
  int removals = 0;
  Ombra::Client::Utility::IAsyncCallBackEvent* lastRemoved = nullptr;
  int lastValue = -1;
};

extern "C" {
typedef FakeNetworkRecord*(__cdecl* FakeNetworkRecordFunction)();
typedef FakeUtilityRecord*(__cdecl* FakeUtilityRecordFunction)();
// Delivers every queued callback whose handler was not removed; returns how many.
typedef int(__cdecl* FakeUtilityDeliverFunction)();
}

}  // namespace OmbraTest
