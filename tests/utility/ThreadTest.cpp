#include "utility/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <functional>
#include <vector>

#include "tests/support/ImportPatch.h"
#include "tests/utility/TestSupport.h"
#include "utility/MessageWindow.h"
#include "utility/TimerUser.h"

using Ombra::Client::Utility::CMessageWindow;
using Ombra::Client::Utility::CThread;
using Ombra::Client::Utility::CTimerUser;
using Ombra::Client::Utility::ICallerThread;
using Ombra::Client::Utility::IMessageWindowCallback;
using Ombra::Client::Utility::IWorkThread;
using OmbraTest::PumpUntil;

namespace {

const UINT kResultMessage = WM_APP + 1;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

class RecordingCallback : public IMessageWindowCallback {
 public:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message >= WM_APP) received.push_back({message, wParam, lParam, GetCurrentThreadId()});
    return 7;
  }
  std::vector<Received> received;
};

TEST(MessageWindow, DeliversToCallbackAndRefusesSecondCreate) {
  RecordingCallback callback;
  CMessageWindow window;
  HWND handle = window.Create(&callback);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(window.Create(&callback), nullptr);
  EXPECT_EQ(SendMessageW(handle, kResultMessage, 1, 2), 7);  // handled: the callback's answer
  ASSERT_EQ(callback.received.size(), 1u);
  window.Destroy(true);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.GetHandle(), nullptr);
}

TEST(MessageWindow, DestroyDeliversQueuedMessagesUnlessNoPump) {
  for (bool noPump : {false, true}) {
    RecordingCallback callback;
    CMessageWindow window;
    HWND handle = window.Create(&callback);
    ASSERT_NE(handle, nullptr);
    PostMessageW(handle, kResultMessage, 1, 0);
    PostMessageW(handle, kResultMessage, 2, 0);
    window.Destroy(noPump);
    EXPECT_EQ(callback.received.size(), noPump ? 0u : 2u) << noPump;
    // Nothing is left for a later loop to deliver to a gone callback.
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, handle, 0, 0, PM_REMOVE));
  }
}

class CountingTimer : public CTimerUser {
 public:
  void OnTimer(UINT timerId) override {
    ++ticks;
    lastId = timerId;
  }
  int ticks = 0;
  UINT lastId = 0;
};

TEST(TimerUser, TimerTicksReachOnTimer) {
  CountingTimer timer;
  ASSERT_TRUE(timer.SetTimer(33848, 10));
  EXPECT_TRUE(PumpUntil([&] { return timer.ticks >= 2; }));
  EXPECT_EQ(timer.lastId, 33848u);
  EXPECT_TRUE(timer.KillTimer(33848));
  EXPECT_FALSE(timer.KillTimer(33848));
}

TEST(TimerUser, SetTimerFailsWithoutWindow) {
  CountingTimer timer;
  DestroyWindow(timer.GetHandle());  // the window is gone behind the object's back
  EXPECT_FALSE(timer.SetTimer(1, 10));
}

// The platform itself (Wine included) grants every timer on an existing window of the process.
UINT_PTR WINAPI RefuseTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return 0;
}

TEST(TimerUser, SetTimerReportsATimerThePlatformRefuses) {
  CountingTimer timer;
  {
    Ombra::TestSupport::CImportPatch refusing(L"user32.dll", "SetTimer",
                                              reinterpret_cast<const void*>(&RefuseTimer));
    ASSERT_TRUE(refusing.IsActive());
    EXPECT_FALSE(timer.SetTimer(2, 10));
  }
  EXPECT_TRUE(timer.SetTimer(2, 10));
  EXPECT_TRUE(timer.KillTimer(2));
}

// A job that posts its results and then waits for the stop event or returns.
class Job : public IWorkThread {
 public:
  explicit Job(bool waitForStop) : m_waitForStop(waitForStop) {}
  int Run(HANDLE stopEvent, HWND notifyWindow) override {
    workerThreadId = GetCurrentThreadId();
    PostMessageW(notifyWindow, kResultMessage, 11, 22);
    if (m_waitForStop) {
      SetEvent(started);
      sawStop = OmbraTest::Signalled(stopEvent);
      PostMessageW(notifyWindow, kResultMessage, 33, 0);  // dropped: the owner stopped us
    }
    returned = true;
    return 5;
  }
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD workerThreadId = 0;
  bool sawStop = false;
  volatile bool returned = false;  // the job ended on its own, rather than terminated

 private:
  bool m_waitForStop;
};

class Owner : public ICallerThread {
 public:
  void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({message, wParam, lParam, GetCurrentThreadId()});
  }
  std::vector<Received> received;
};

TEST(Thread, WorkerReportsBackToCreatingThread) {
  Job job(false);
  Owner owner;
  CThread thread;
  ASSERT_TRUE(thread.Start(&job, &owner));
  EXPECT_FALSE(thread.Start(&job, &owner));  // one thread at a time
  // The end of the job stops and cleans up the thread by itself.
  ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }));
  ASSERT_EQ(owner.received.size(), 1u);  // the result, not the end message
  EXPECT_EQ(owner.received[0].message, kResultMessage);
  EXPECT_EQ(owner.received[0].wParam, 11u);
  EXPECT_EQ(owner.received[0].lParam, 22);
  EXPECT_EQ(owner.received[0].threadId, GetCurrentThreadId());
  EXPECT_NE(job.workerThreadId, GetCurrentThreadId());
  // Idle again: a new job may start.
  Job second(false);
  EXPECT_TRUE(thread.Start(&second, nullptr));
  EXPECT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }));
}

TEST(Thread, StopEndsJobThatWatchesStopEvent) {
  Job job(true);
  Owner owner;
  CThread thread;
  ASSERT_TRUE(thread.Start(&job, &owner));
  ASSERT_TRUE(OmbraTest::Signalled(job.started));
  thread.Stop();
  EXPECT_TRUE(job.sawStop);
  EXPECT_TRUE(job.returned) << "terminated rather than stopped";
  EXPECT_FALSE(thread.IsRunning());
  // Messages posted but not dispatched before Stop are dropped.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(owner.received.empty());
}

// A job that ignores the stop event.
class StubbornJob : public IWorkThread {
 public:
  int Run(HANDLE, HWND) override {
    SetEvent(started);
    WaitForSingleObject(forever, INFINITE);
    return 1;
  }
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE forever = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST(Thread, StopTerminatesJobThatIgnoresStopEvent) {
  StubbornJob job;
  CThread thread;
  ASSERT_TRUE(thread.Start(&job, nullptr));
  ASSERT_TRUE(OmbraTest::Signalled(job.started));
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.Start(&job, nullptr));  // idle and usable again
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, StartRefusesNullJobAndStopWhenIdleIsHarmless) {
  CThread thread;
  EXPECT_FALSE(thread.Start(nullptr, nullptr));
  thread.Stop();
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

}  // namespace
