// TimersManager: hands out timer ids and keeps the registry of live timers (one
// instance, between initialize and destroy). A timer fires on work thread id mod nWork,
// from that thread's heap; registering and removing may be done from any thread.
#pragma once

#include <map>

#include "netruntime/Mutex.h"
#include "netruntime/TimerHandler.h"
#include "netruntime/WirecoreApi.h"

class Timer;

class WIRECORE_API TimersManager {
 public:
  static void initialize();
  static TimersManager* getInstance();
  static void destroy();

  // Fires handler (owned by the runtime from here on) after firstDelay ms, then every
  // period ms. Returns the timer id (never 0), or 0 when the threads are not running
  // (the handler is then deleted).
  unsigned registerTimerHandler(long long firstDelay, long long period, TimerHandler* handler);
  // Stops the timer; with wait, returns only once its handler is neither running nor
  // will run again. On the timer's own work thread wait is not possible and is skipped.
  void removeTimerHandler(unsigned id, bool wait);

  virtual ~TimersManager();

 protected:
  TimersManager();

 private:
  TimersManager(const TimersManager&);
  TimersManager& operator=(const TimersManager&);

  unsigned NextId();

  Mutex m_mutex;
  unsigned m_counter;                   // guarded by m_mutex
  std::map<unsigned, Timer*> m_timers;  // guarded by m_mutex

  static TimersManager* s_instance;
};
