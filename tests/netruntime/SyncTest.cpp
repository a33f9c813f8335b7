#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "netruntime/BaseThread.h"
#include "netruntime/Mutex.h"
#include "netruntime/RCObject.h"
#include "tests/netruntime/RuntimeFixture.h"

namespace {

using wiretest::Event;

struct Tracked : RCObject {
  explicit Tracked(Event* deleted) : deleted(deleted) {}
  ~Tracked() override { deleted->Set(); }
  Event* deleted;
};

}  // namespace

TEST(Mutex, IsRecursiveAndFreeOnlyAfterTheLastUnlock) {
  Mutex mutex;
  mutex.Lock();
  mutex.Lock();
  Event acquired;
  std::thread other([&] {
    MutexLocker lock(&mutex);
    acquired.Set();
  });
  mutex.Unlock();
  EXPECT_FALSE(acquired.WaitFor(100));  // still held once
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

TEST(Mutex, UnlockByAThreadThatDoesNotOwnItIsIgnored) {
  Mutex mutex;
  mutex.Lock();
  std::thread([&] { mutex.Unlock(); }).join();
  Event acquired;
  std::thread other([&] {
    mutex.Lock();
    acquired.Set();
    mutex.Unlock();
  });
  EXPECT_FALSE(acquired.WaitFor(100));
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

TEST(MutexLocker, ReleasesEveryLevelItTookAndNoMore) {
  Mutex mutex;
  mutex.Lock();  // the thread's own level, outside the locker
  {
    MutexLocker locker(&mutex);
    locker.Lock();
    locker.Unlock();
    locker.Unlock();
    locker.Unlock();  // nothing of the locker's left: the outer level stays
  }
  Event acquired;
  std::thread other([&] {
    MutexLocker lock(&mutex);
    acquired.Set();
  });
  EXPECT_FALSE(acquired.WaitFor(100));
  {
    MutexLocker locker(&mutex);
    locker.Lock();  // two levels, both released when it goes
  }
  EXPECT_FALSE(acquired.WaitFor(50));
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

struct CondWaiter {
  Mutex mutex;
  Cond cond;
  static DWORD WINAPI Wait(void* parameter) {
    CondWaiter* self = static_cast<CondWaiter*>(parameter);
    MutexLocker lock(&self->mutex);
    self->cond.Wait(&self->mutex, 0);  // no time-out
    return 0;
  }
};

TEST(Cond, SignalIsKeptForTheNextWaiter) {
  CondWaiter waiter;
  waiter.cond.Signal();
  // The waiter ends only when the signal given before its wait was kept.
  HANDLE thread = CreateThread(nullptr, 0, &CondWaiter::Wait, &waiter, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  const DWORD ended = WaitForSingleObject(thread, 10000);
  if (ended != WAIT_OBJECT_0) waiter.cond.Signal();  // let it go, so that the test can end
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ended)
      << "the signal given before the wait was lost";
}

TEST(Cond, BroadcastWakesEveryWaiter) {
  Mutex mutex;
  Cond cond;
  const int kWaiters = 4;
  std::atomic<int> waiting(0), woken(0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      MutexLocker lock(&mutex);
      ++waiting;
      cond.Wait(&mutex, 0);
      ++woken;
    });
  }
  // Every waiter is counted once it has released the mutex inside Wait.
  for (;;) {
    mutex.Lock();
    bool all = waiting == kWaiters;
    mutex.Unlock();
    if (all) break;
    Sleep(1);
  }
  Sleep(50);  // let the last one reach its wait
  cond.Broadcast();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(woken, kWaiters);
}

TEST(RCObject, ReleaseToOneWakesTheWaiterAndReleaseToZeroDeletes) {
  Event deleted;
  Tracked* object = new Tracked(&deleted);
  object->AddReference();
  object->AddReference();
  EXPECT_TRUE(object->isShared());
  Event unshared;
  std::thread owner([&] {
    object->WaitUnshared();
    unshared.Set();
    object->RemoveReference();
  });
  EXPECT_FALSE(unshared.WaitFor(100));
  object->RemoveReference();
  EXPECT_TRUE(unshared.WaitFor());
  owner.join();
  EXPECT_TRUE(deleted.IsSet());
}

TEST(BaseThread, ErrorsMapToPortableCodes) {
  struct {
    unsigned long error;
    int code;
  } cases[] = {{0, 0},      {2, 2},        {3, 2},        {10004, 4},    {10024, 24},
               {10035, 11}, {10036, 1007}, {10048, 1004}, {10049, 1009}, {10052, 32},
               {10053, 32}, {10054, 32},   {5, 1002}};
  for (const auto& c : cases)
    EXPECT_EQ(BaseThread::ErrnoFromPlatformError(c.error), c.code) << c.error;
  SetLastError(10035);
  EXPECT_EQ(BaseThread::GetErrno(), 11);
}

TEST(BaseThread, EntryRunsOnTheThreadThatFindsItselfAsCurrent) {
  struct Probe : BaseThread {
    void Entry() override { seen = GetCurrent(); }
    BaseThread* seen = nullptr;
  };
  BaseThread::Initialize();
  Probe probe;
  ASSERT_TRUE(probe.Start());
  probe.StopAndWaitForThread();
  EXPECT_EQ(probe.seen, &probe);
  EXPECT_TRUE(probe.IsStopRequested());
  EXPECT_EQ(BaseThread::GetCurrent(), nullptr);
  BaseThread::Destroy();
}
