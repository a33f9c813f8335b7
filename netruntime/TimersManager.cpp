#include "netruntime/TimersManager.h"

#include <new>

#include "netruntime/CommandEvent.h"
#include "netruntime/Dispatch.h"
#include "netruntime/Timer.h"

TimersManager* TimersManager::s_instance = nullptr;

TimersManager::TimersManager() : m_counter(0) {}

TimersManager::~TimersManager() {
  MutexLocker lock(&m_mutex);
  for (auto& entry : m_timers) entry.second->RemoveReference();
  m_timers.clear();
}

TimersManager::TimersManager(const TimersManager&) : m_counter(0) {}

TimersManager& TimersManager::operator=(const TimersManager&) { return *this; }

void TimersManager::initialize() {
  if (!s_instance) s_instance = new (std::nothrow) TimersManager();
}

TimersManager* TimersManager::getInstance() { return s_instance; }

void TimersManager::destroy() {
  delete s_instance;
  s_instance = nullptr;
}

unsigned TimersManager::NextId() {
  // 0 is never an id; ids still registered are skipped.
  do {
    m_counter = m_counter == 0xFFFFFFFFu ? 1 : m_counter + 1;
  } while (m_timers.count(m_counter));
  return m_counter;
}

unsigned TimersManager::registerTimerHandler(long long firstDelay, long long period,
                                             TimerHandler* handler) {
  MutexLocker lock(&m_mutex);
  unsigned id = NextId();
  Timer* timer = new (std::nothrow) Timer(id, firstDelay, period, handler);
  if (!timer) {
    delete handler;
    return 0;
  }
  timer->AddReference();  // the work thread's heap
  // Sent under the mutex, so a removal of this id always reaches the work thread
  // after the timer itself.
  if (!Dispatch::Send(id, kCommandAddTimer, -1, timer)) {
    timer->RemoveReference();
    return 0;
  }
  try {
    m_timers[id] = timer;
    timer->AddReference();  // the registry
  } catch (...) {
    // Without a registry entry nobody could remove it; let it run unnamed instead.
  }
  return id;
}

void TimersManager::removeTimerHandler(unsigned id, bool wait) {
  Timer* timer = nullptr;
  {
    MutexLocker lock(&m_mutex);
    auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    timer = found->second;
    m_timers.erase(found);
    // The heap's reference keeps the timer alive until the command is handled.
    // Without threads there is nothing to send: stopping them released that reference.
    Dispatch::Send(id, kCommandRemoveTimer, -1, timer);
  }
  // A handler removing a timer of its own work thread cannot wait for that thread.
  unsigned count = Dispatch::WorkThreadCount();
  bool ownThread = count && Dispatch::CurrentWorkThread() == static_cast<int>(id % count);
  if (wait && !ownThread) timer->WaitUnshared();
  timer->RemoveReference();  // the registry's
}
