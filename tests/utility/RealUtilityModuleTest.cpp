// The deferred-callback binding against the hall's real Utility.dll (hostmodules), copied
// into this test's own program folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/utility/TestSupport.h"
#include "utility/AsyncCallBack.h"
#include "utility/Path.h"

namespace RealUtilityModuleTestCases {
using namespace Ombra::Client::Utility;
using OmbraTest::PumpUntil;
using Owner = OmbraTest::RecordingAsyncOwner;

namespace {

class RealUtilityModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(GetModuleDirectory().Combine(kUtilityModuleName).GetString());
    ASSERT_NE(module, nullptr);
  }
  HMODULE module = nullptr;  // stays loaded: the binding lives as long as the process
};

TEST_F(RealUtilityModule, DeferredCallbackArrivesAfterRequestOnThisThread) {
  Owner owner;
  CAsyncCallBack callBack;
  callBack.SetEventHandler(&owner);
  ASSERT_TRUE(CAsyncCallBack::IsServiceBound());
  int object = 0;
  ASSERT_TRUE(callBack.RequestAsyncCallBack(&object));
  EXPECT_EQ(owner.calls, 0);
  ASSERT_TRUE(PumpUntil([&] { return owner.calls > 0; }));
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(owner.lastValue, 0);
  EXPECT_EQ(owner.lastObject, &object);
  EXPECT_EQ(owner.threadId, GetCurrentThreadId());
}

TEST_F(RealUtilityModule, DestroyedOwnerGetsNoPendingCallback) {
  Owner gone, sentinel;
  int object = 0;
  {
    CAsyncCallBack callBack;
    callBack.SetEventHandler(&gone);
    ASSERT_TRUE(callBack.RequestAsyncCallBack(&object));
  }
  CAsyncCallBack later;
  later.SetEventHandler(&sentinel);
  ASSERT_TRUE(later.RequestAsyncCallBack(&object));
  // Callbacks come in the order of the requests: once the later one is in, the first is due.
  ASSERT_TRUE(PumpUntil([&] { return sentinel.calls > 0; }));
  EXPECT_EQ(gone.calls, 0);
}

}  // namespace

}  // namespace RealUtilityModuleTestCases
