// Runs in a program folder of its own, beside stand-ins of Network.dll and Utility.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/utility/TestSupport.h"
#include "tests/utility/fakes/FakeModules.h"
#include "utility/AsyncCallBack.h"
#include "utility/ConnectionHolder.h"
#include "utility/DllLoader.h"
#include "utility/Path.h"

namespace ModuleTestCases {
using namespace Ombra::Client::Utility;
using OmbraTest::FakeNetworkRecord;
using OmbraTest::FakeUtilityRecord;
using Owner = OmbraTest::RecordingAsyncOwner;

namespace {

std::wstring ModulePath(const wchar_t* name) {
  return GetModuleDirectory().Combine(name).GetText();
}

// With a full path, GetModuleHandleW reports whether that exact file is mapped in this process,
// without loading it or adding a reference.
bool IsInProcess(const wchar_t* name) {
  return GetModuleHandleW(ModulePath(name).c_str()) != nullptr;
}

TEST(DllLoader, LoadsFromProgramFolderOnFirstUseOnly) {
  CDllLoader loader(L"Network.dll");
  // Constructing the loader loads nothing; the first getter call loads the module.
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_FALSE(IsInProcess(L"Network.dll"));
  EXPECT_NE(loader.GetNetworkFactoryObject(), nullptr);
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_EQ(loader.GetModule(), GetModuleHandleW(ModulePath(L"Network.dll").c_str()));
  // The loaded Network.dll has no filter export, so this getter gives null even though loading
  // succeeded.
  EXPECT_EQ(loader.GetSensitiveWordsFilter(), nullptr);  // no such export there
}

TEST(DllLoader, EachOwnerHoldsItsOwnReference) {
  auto first = std::make_unique<CDllLoader>(L"Network.dll");
  auto second = std::make_unique<CDllLoader>(L"Network.dll");
  first->Load();
  second->Load();
  // Each loader's Load holds its own reference, so the module stays mapped until the second loader
  // is destroyed.
  first.reset();
  EXPECT_TRUE(IsInProcess(L"Network.dll"));
  second.reset();
  EXPECT_FALSE(IsInProcess(L"Network.dll"));
}

TEST(DllLoader, MissingModuleOrNameGivesNothing) {
  // Covers a file that is not there, an empty name and a null name; none of them loads anything.
  for (const wchar_t* name : {L"Missing.dll", L"", static_cast<const wchar_t*>(nullptr)}) {
    CDllLoader loader(name);
    EXPECT_EQ(loader.GetNetworkFactoryObject(), nullptr);
    EXPECT_EQ(loader.GetSensitiveWordsFilter(), nullptr);
    EXPECT_FALSE(loader.IsLoaded());
  }
}

TEST(DllLoader, FilterExportGivesTheModulesFilter) {
  CDllLoader loader(L"Utility.dll");
  GetSensitiveWordsFilterFunction function = loader.GetSensitiveWordsFilter();
  ASSERT_NE(function, nullptr);
  EXPECT_NE(function(), nullptr);
}

class ConnectionHolderTest : public ::testing::Test {
 protected:
  // The fixture loads Network.dll itself, so the fake's record stays valid across each holder's
  // lifetime; FindExport gives the exported function, and calling it returns the record the fake
  // fills in.
  void SetUp() override {
    module = LoadLibraryW(ModulePath(L"Network.dll").c_str());
    ASSERT_NE(module, nullptr);
    record = FindExport<OmbraTest::FakeNetworkRecordFunction>(module, "FakeNetworkGetRecord")();
  }
  void TearDown() override { FreeLibrary(module); }

  HMODULE module = nullptr;
  FakeNetworkRecord* record = nullptr;
};

TEST_F(ConnectionHolderTest, CreateMakesAndConfiguresOneConnection) {
  CConnectionHolder holder;
  ASSERT_TRUE(holder.Create());
  // A second Create succeeds without making a new connection, which is why created stays at 1.
  EXPECT_TRUE(holder.Create());
  EXPECT_EQ(record->created, 1);
  EXPECT_EQ(record->configured, 1);
  EXPECT_EQ(record->configureValue, 0);
  EXPECT_NE(holder.GetConnection(), nullptr);
}

TEST_F(ConnectionHolderTest, ReleaseClosesOnlyConnectionsThatAreNotIdle) {
  struct Case {
    int state;
    int closes;
  };
  // State 0 gives no Close, while states 1 and 2 give one each; in every case the connection is
  // released exactly once with flag 1.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
    *record = FakeNetworkRecord();
    record->state = c.state;
    CConnectionHolder holder;
    ASSERT_TRUE(holder.Create());
    holder.Release();
    EXPECT_EQ(record->closed, c.closes) << c.state;
    EXPECT_EQ(record->released, 1) << c.state;
    EXPECT_EQ(record->releaseFlag, 1) << c.state;
    EXPECT_EQ(holder.GetConnection(), nullptr);
    holder.Release();  // nothing held: nothing more happens
    EXPECT_EQ(record->released, 1) << c.state;
  }
}

TEST_F(ConnectionHolderTest, DestructionHandsBackTheConnection) {
  {
    CConnectionHolder holder;
    ASSERT_TRUE(holder.Create());
  }
  EXPECT_EQ(record->released, 1);
}

TEST_F(ConnectionHolderTest, CreateFailsWhenFactoryGivesNoConnection) {
  record->failCreate = true;
  CConnectionHolder holder;
  EXPECT_FALSE(holder.Create());
  EXPECT_EQ(holder.GetConnection(), nullptr);
}

class AsyncCallBackTest : public ::testing::Test {
 protected:
  // This is a helper rather than SetUp because the first test has to check the state before
  // Utility.dll is loaded.
  void LoadUtility() {
    module = LoadLibraryW(ModulePath(L"Utility.dll").c_str());
    ASSERT_NE(module, nullptr);
    record = FindExport<OmbraTest::FakeUtilityRecordFunction>(module, "FakeUtilityGetRecord")();
    deliver = FindExport<OmbraTest::FakeUtilityDeliverFunction>(module, "FakeUtilityDeliver");
  }
  // The module stays loaded: the binding is never released in a process.

  HMODULE module = nullptr;
  FakeUtilityRecord* record = nullptr;
  OmbraTest::FakeUtilityDeliverFunction deliver = nullptr;
};

TEST_F(AsyncCallBackTest, BindsOnlyToModuleAlreadyInProcess) {
  Owner owner;
  int object = 0;
  {
    CAsyncCallBack early;  // Utility.dll is not loaded yet: nothing is bound, nor loaded
    early.SetEventHandler(&owner);
    EXPECT_FALSE(CAsyncCallBack::IsServiceBound());
    EXPECT_FALSE(IsInProcess(L"Utility.dll"));
    EXPECT_FALSE(early.RequestAsyncCallBack(&object));
  }
  LoadUtility();
  CAsyncCallBack later;  // a later construction tries again
  later.SetEventHandler(&owner);
  EXPECT_TRUE(CAsyncCallBack::IsServiceBound());
  EXPECT_TRUE(later.RequestAsyncCallBack(&object));
  // The callback comes only when the fake delivers it; deliver returns the number of callbacks
  // handed out, here 1, carrying value 0 and the requested object.
  EXPECT_EQ(owner.calls, 0);  // never from inside the request
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(owner.lastValue, 0);
  EXPECT_EQ(owner.lastObject, &object);
}

TEST_F(AsyncCallBackTest, DestroyedOwnerGetsNoPendingCallback) {
  LoadUtility();
  Owner owner;
  int object = 0;
  {
    CAsyncCallBack callBack;
    callBack.SetEventHandler(&owner);
    EXPECT_TRUE(callBack.RequestAsyncCallBack(&object));
  }
  // Destroying the callback removes the owner's pending request, so the later deliver finds
  // nothing and the owner is never called.
  EXPECT_EQ(record->removals, 1);
  EXPECT_EQ(record->lastRemoved, &owner);
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(owner.calls, 0);
}

TEST_F(AsyncCallBackTest, NoHandlerMeansNoRequestAndNoRemoval) {
  LoadUtility();
  int object = 0;
  {
    CAsyncCallBack callBack;
    // Without a handler the request is refused before reaching the module, and destruction then
    // removes nothing.
    EXPECT_FALSE(callBack.RequestAsyncCallBack(&object));
  }
  EXPECT_EQ(record->requests, 0);
  EXPECT_EQ(record->removals, 0);
}

}  // namespace

}  // namespace ModuleTestCases
