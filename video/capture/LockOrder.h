// The capture engine's lock order, checked in debug builds: each thread counts the engine
// locks it holds, and taking a lock while holding one that comes later in the order asserts
// (a wait that could deadlock with a thread that keeps the order). Taking a lock the thread
// holds already is allowed ("MutexLock" and the critical sections are reentrant). Any thread;
// release builds check nothing and keep no state.
#pragma once

#include <windows.h>

#include <cassert>

namespace CamrillLockOrder {

// In the order they are taken.
enum Level {
  kSourceList = 0,  // the manager's source list, held across a tick
  kFrame,           // a source's frame lock
  kUserList,        // "MutexLock": user entries, transport, every encode and decode
  kUserBuffer,      // "UserBuffer": frame buffer contents
  kManager,         // the manager's own lock: buffers, receivers, fields
  kLevels
};

#ifdef NDEBUG
inline void Acquire(Level) {}
inline void Release(Level) {}
#else
inline int* HeldByThisThread() {
  static thread_local int held[kLevels] = {};
  return held;
}
// Before the wait: asserts the order, then counts the lock as held.
inline void Acquire(Level level) {
  int* held = HeldByThisThread();
  if (held[level] == 0) {
    for (int later = level + 1; later < kLevels; ++later)
      assert(held[later] == 0 && "capture engine lock taken out of order");
  }
  ++held[level];
}
inline void Release(Level level) {
  int* held = HeldByThisThread();
  assert(held[level] > 0);
  --held[level];
}
#endif

// Holds a critical section for one scope; one of the engine's locks has its level, another
// lock (the instance lock) none.
class CSection {
 public:
  explicit CSection(CRITICAL_SECTION& section, Level level = kLevels)
      : m_section(section), m_level(level) {
    if (m_level != kLevels) Acquire(m_level);
    EnterCriticalSection(&m_section);
  }
  ~CSection() {
    LeaveCriticalSection(&m_section);
    if (m_level != kLevels) Release(m_level);
  }
  CSection(const CSection&) = delete;
  CSection& operator=(const CSection&) = delete;

 private:
  CRITICAL_SECTION& m_section;
  Level m_level;
};

}  // namespace CamrillLockOrder
