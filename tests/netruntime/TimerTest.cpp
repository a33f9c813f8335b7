#include "RuntimeFixture.h"

#include <climits>
#include <future>
#include <thread>

namespace TimerTestCases {
using namespace wiretest;

namespace {

struct TimerLog {
  Counter first, period;
  Event deleted;
  std::mutex lock;
  std::vector<int> order;        // guarded by lock: labels in firing order
  std::vector<int> workThreads;  // guarded by lock
};

class LoggingTimer : public TimerHandler {
 public:
  LoggingTimer(TimerLog* log, int label = 0) : log(log), label(label) {}
  ~LoggingTimer() override { log->deleted.Set(); }
  void onFirstExpired() override {
    Record();
    log->first.Add();
  }
  void onPeriodExpired() override {
    Record();
    log->period.Add();
  }

 protected:
  void Record() {
    std::lock_guard<std::mutex> guard(log->lock);
    log->order.push_back(label);
    BaseThread* thread = BaseThread::GetCurrent();
    log->workThreads.push_back(thread ? static_cast<int>(thread->GetSeqNo()) : -1);
  }
  TimerLog* log;
  int label;
};

// Holds its work thread in its first firing until released.
class BlockingTimer : public TimerHandler {
 public:
  BlockingTimer(Event* entered, Event* release) : entered(entered), release(release) {}
  void onFirstExpired() override {
    entered->Set();
    release->WaitFor();
  }
  Event* entered;
  Event* release;
};

TimersManager& Timers() { return *TimersManager::getInstance(); }

}  // namespace

TEST(Timers, FireFirstThenEveryPeriodOnTheThreadTheIdSelects) {
  const unsigned kWork = 3;
  Runtime runtime(kWork, 1);
  TimerLog log;
  unsigned id = Timers().registerTimerHandler(0, 5, new LoggingTimer(&log));
  EXPECT_EQ(id, 1u);  // the first id
  ASSERT_TRUE(log.first.Take());
  ASSERT_TRUE(log.period.Take(3));
  Timers().removeTimerHandler(id, true);
  EXPECT_TRUE(log.deleted.IsSet());
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.first.total, 1);
  for (int thread : log.workThreads) EXPECT_EQ(thread, static_cast<int>(id % kWork));
}

TEST(Timers, SeveralDueAtOnceFireInDueOrder) {
  Runtime runtime(1, 1);
  Event entered, release;
  unsigned blocker =
      Timers().registerTimerHandler(0, 1000000, new BlockingTimer(&entered, &release));
  ASSERT_TRUE(entered.WaitFor());
  // While the thread is held all three fall due; they fire by due time, not by id.
  TimerLog log;
  Timers().registerTimerHandler(3, 1000000, new LoggingTimer(&log, 3));
  Timers().registerTimerHandler(1, 1000000, new LoggingTimer(&log, 1));
  Timers().registerTimerHandler(2, 1000000, new LoggingTimer(&log, 2));
  Sleep(50);
  release.Set();
  ASSERT_TRUE(log.first.Take(3));
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
  Timers().removeTimerHandler(blocker, false);
}

TEST(Timers, RemoveWithWaitReturnsOnlyAfterTheHandlerIsGone) {
  Runtime runtime(2, 1);
  struct SlowTimer : LoggingTimer {
    using LoggingTimer::LoggingTimer;
    void onPeriodExpired() override {
      Sleep(20);  // keep the handler busy while the removal comes
      LoggingTimer::onPeriodExpired();
    }
  };
  TimerLog log;
  unsigned id = Timers().registerTimerHandler(0, 0, new SlowTimer(&log));
  ASSERT_TRUE(log.period.Take(2));
  Timers().removeTimerHandler(id, true);
  EXPECT_TRUE(log.deleted.IsSet());
  LONG fired = log.period.total;
  Sleep(50);
  EXPECT_EQ(log.period.total, fired);
  Timers().removeTimerHandler(id, true);  // no longer registered: nothing happens
  Timers().removeTimerHandler(12345, true);
}

TEST(Timers, HandlerMayRemoveItsOwnTimerEvenAskingToWait) {
  Runtime runtime(1, 1);
  struct SelfRemoving : LoggingTimer {
    using LoggingTimer::LoggingTimer;
    void onFirstExpired() override {
      LoggingTimer::onFirstExpired();
      TimersManager::getInstance()->removeTimerHandler(id, true);
    }
    unsigned id = 0;
  };
  TimerLog log;
  Event entered, release;
  // Hold the thread so the id is stored before the handler can run.
  Timers().registerTimerHandler(0, 1000000, new BlockingTimer(&entered, &release));
  ASSERT_TRUE(entered.WaitFor());
  SelfRemoving* handler = new SelfRemoving(&log);
  handler->id = Timers().registerTimerHandler(0, 1, handler);
  release.Set();
  EXPECT_TRUE(log.deleted.WaitFor());
  EXPECT_EQ(log.period.total, 0);
}

TEST(Timers, StopIsPromptWhateverTheNextTimer) {
  TimerLog hour, never;
  LoggedSocket socket;
  Event started, stop;
  // The controlling thread starts and stops the runtime; this one waits for it with patience.
  std::future<void> controller = std::async(std::launch::async, [&] {
    Runtime runtime(2, 1);
    started.Set();
    stop.WaitFor();
  });
  ASSERT_TRUE(started.WaitFor());
  Timers().registerTimerHandler(3600 * 1000, 1000, new LoggingTimer(&hour));
  Timers().registerTimerHandler(LLONG_MAX, LLONG_MAX, new LoggingTimer(&never));
  // A socket still works beside a timer whose due time does not fit a 32-bit wait.
  ASSERT_GE(socket.Register(), 0);
  RawPeer peer;
  peer.SendTo(socket.port, {1});
  ASSERT_TRUE(socket.log.received.Take());

  stop.Set();
  EXPECT_EQ(controller.wait_for(std::chrono::milliseconds(HangGuardMs(kPatience))),
            std::future_status::ready);
  controller.wait();
  // The registry's references went with the manager.
  EXPECT_TRUE(hour.deleted.IsSet());
  EXPECT_TRUE(never.deleted.IsSet());
  EXPECT_EQ(hour.first.total + never.first.total, 0);
}

TEST(Timers, RegisteringWithoutThreadsGivesNoIdAndDeletesTheHandler) {
  TimersManager::initialize();
  TimerLog log;
  EXPECT_EQ(TimersManager::getInstance()->registerTimerHandler(0, 10, new LoggingTimer(&log)), 0u);
  EXPECT_TRUE(log.deleted.IsSet());
  TimersManager::destroy();
  EXPECT_EQ(TimersManager::getInstance(), nullptr);
}

}  // namespace TimerTestCases
