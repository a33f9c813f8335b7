/*
 * Tests of the runtime's synchronisation pieces: the recursive Mutex and its owner check,
 * MutexLocker's lock levels, Cond's signal and broadcast, RCObject's release and wait, and
 * BaseThread's error mapping and current-thread lookup. Checks that something must not happen use
 * short SetWithin windows, and checks that it does happen wait under the hang guard. The broadcast
 * test patches the runtime module's import of WaitForMultipleObjects. This tells it when each
 * waiter has really started waiting, so the broadcast is not given too early.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "netruntime/BaseThread.h"
#include "netruntime/Mutex.h"
#include "netruntime/RCObject.h"
#include "tests/netruntime/RuntimeFixture.h"
#include "tests/support/ImportPatch.h"

namespace {

using wiretest::Event;

// Sets its event from the destructor, so a test can see the object deleted after a release.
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
  // The main thread holds two levels; after one Unlock the other thread must still be kept out.
  mutex.Unlock();
  EXPECT_FALSE(acquired.SetWithin(100));  // still held once
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

TEST(Mutex, UnlockByAThreadThatDoesNotOwnItIsIgnored) {
  Mutex mutex;
  mutex.Lock();
  // The Unlock from a thread that is not the owner must change nothing: the other thread below
  // still cannot lock until the owner unlocks.
  std::thread([&] { mutex.Unlock(); }).join();
  Event acquired;
  std::thread other([&] {
    mutex.Lock();
    acquired.Set();
    mutex.Unlock();
  });
  EXPECT_FALSE(acquired.SetWithin(100));
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

TEST(MutexLocker, ReleasesEveryLevelItTookAndNoMore) {
  Mutex mutex;
  mutex.Lock();  // the thread's own level, outside the locker
  {
    // The locker takes one level when constructed and Lock adds a second. The third Unlock finds
    // none of its own and must leave the outer Lock held.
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
  EXPECT_FALSE(acquired.SetWithin(100));
  {
    MutexLocker locker(&mutex);
    locker.Lock();  // two levels, both released when it goes
  }
  EXPECT_FALSE(acquired.SetWithin(50));
  mutex.Unlock();
  EXPECT_TRUE(acquired.WaitFor());
  other.join();
}

struct CondWaiter {
  Mutex mutex;
  Cond cond;
  // Thread entry for CreateThread. The MutexLocker holds the mutex, as Cond::Wait expects of its
  // caller.
  static DWORD WINAPI Wait(void* parameter) {
    CondWaiter* self = static_cast<CondWaiter*>(parameter);
    MutexLocker lock(&self->mutex);
    self->cond.Wait(&self->mutex, 0);  // no time-out
    return 0;
  }
};

TEST(Cond, SignalIsKeptForTheNextWaiter) {
  CondWaiter waiter;
  // Given while no thread waits yet.
  waiter.cond.Signal();
  // The waiter ends only when the signal given before its wait was kept.
  HANDLE thread = CreateThread(nullptr, 0, &CondWaiter::Wait, &waiter, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  const DWORD ended = WaitForSingleObject(thread, wiretest::HangGuardMs(wiretest::kPatience));
  // After a time-out, a second signal lets the thread end so its handle can be closed; the test
  // still fails through ended.
  if (ended != WAIT_OBJECT_0) waiter.cond.Signal();  // let it go, so that the test can end
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ended)
      << "the signal given before the wait was lost";
}

// The runtime's calls of WaitForMultipleObjects, counted: a thread in Cond::Wait makes it
// only once it counts among the threads that a broadcast wakes.
wiretest::Counter* volatile g_runtimeWaits = nullptr;
DWORD WINAPI CountedWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  // The volatile pointer is read once into a local, so a concurrent reset to null cannot be
  // dereferenced. Every call is forwarded unchanged.
  if (wiretest::Counter* waits = g_runtimeWaits) waits->Add();
  return WaitForMultipleObjects(count, handles, all, ms);
}

TEST(Cond, BroadcastWakesEveryWaiter) {
  Mutex mutex;
  Cond cond;
  const int kWaiters = 4;
  wiretest::Counter waiting, woken;
  // Only calls made through Wirecore.dll's imports are redirected, so waits the test makes itself
  // are not counted.
  Ombra::TestSupport::CImportPatch watch(
      L"kernel32.dll", "WaitForMultipleObjects",
      reinterpret_cast<const void*>(&CountedWaitForMultipleObjects),
      GetModuleHandleW(L"Wirecore.dll"));
  ASSERT_TRUE(watch.IsActive());
  // Set before any waiter starts, so every waiter's wait is counted.
  g_runtimeWaits = &waiting;
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      MutexLocker lock(&mutex);
      cond.Wait(&mutex, 0);
      woken.Add();
    });
  }
  EXPECT_TRUE(waiting.Take(kWaiters)) << "not every thread came to wait";
  cond.Broadcast();
  EXPECT_TRUE(woken.Take(kWaiters)) << "the broadcast left a waiter waiting";
  // Let a waiter that the broadcast missed go (a signal is kept for it), so that the test ends.
  while (woken.total < kWaiters) {
    // Repeated until every waiter has reported. Sleep keeps the loop from spinning.
    cond.Signal();
    Sleep(1);
  }
  for (std::thread& t : threads) t.join();
  // Cleared so that no later wait by the runtime counts into a counter that is about to go out of
  // scope.
  g_runtimeWaits = nullptr;
}

TEST(RCObject, ReleaseToOneWakesTheWaiterAndReleaseToZeroDeletes) {
  Event deleted;
  Tracked* object = new Tracked(&deleted);
  // The count goes 0, 1, 2. The owner thread's WaitUnshared blocks while the object is shared. The
  // main thread's release to 1 wakes it, and the owner's own release to 0 deletes the object.
  object->AddReference();
  object->AddReference();
  EXPECT_TRUE(object->isShared());
  Event unshared;
  std::thread owner([&] {
    object->WaitUnshared();
    unshared.Set();
    object->RemoveReference();
  });
  EXPECT_FALSE(unshared.SetWithin(100));
  object->RemoveReference();
  EXPECT_TRUE(unshared.WaitFor());
  owner.join();
  EXPECT_TRUE(deleted.IsSet());
}

// Each pair is a platform error and the portable code expected for it; zero maps to zero.
TEST(BaseThread, ErrorsMapToPortableCodes) {
  struct {
    unsigned long error;
    int code;
  } cases[] = {{0, 0},      {2, 2},        {3, 2},        {10004, 4},    {10024, 24},
               {10035, 11}, {10036, 1007}, {10048, 1004}, {10049, 1009}, {10052, 32},
               {10053, 32}, {10054, 32},   {5, 1002}};
  for (const auto& c : cases)
    EXPECT_EQ(BaseThread::ErrnoFromPlatformError(c.error), c.code) << c.error;
  // GetErrno takes the thread's last error through the same mapping, so 10035 yields the 11 listed
  // for it above.
  SetLastError(10035);
  EXPECT_EQ(BaseThread::GetErrno(), 11);
}

TEST(BaseThread, EntryRunsOnTheThreadThatFindsItselfAsCurrent) {
  struct Probe : BaseThread {
    void Entry() override { seen = GetCurrent(); }
    BaseThread* seen = nullptr;
  };
  // Initialize comes before Start and Destroy after the thread is joined. On the Entry thread
  // GetCurrent finds probe. On the test's own thread, which no BaseThread started, it finds
  // nothing.
  BaseThread::Initialize();
  Probe probe;
  ASSERT_TRUE(probe.Start());
  probe.StopAndWaitForThread();
  EXPECT_EQ(probe.seen, &probe);
  EXPECT_TRUE(probe.IsStopRequested());
  EXPECT_EQ(BaseThread::GetCurrent(), nullptr);
  BaseThread::Destroy();
}
