// The capture engine's lock order, checked where the thread checks are on
// (utility/ThreadChecker.h): each thread counts the engine locks it holds, and taking a lock
// while holding one that comes later in the order ends the process (a wait that could deadlock
// with a thread that keeps the order), naming the file, line and function that took the lock.
// Taking a lock the thread holds already is allowed ("MutexLock" and the critical sections are
// reentrant). Any thread; without the checks nothing is counted and no state is kept.
#pragma once

#include <windows.h>

#include <cstdio>

#include "utility/ThreadChecker.h"

namespace CamrillLockOrder {

// Where a lock is taken, for the report of a broken order.
struct CLockPlace {
  const char* file;
  int line;
  const char* function;
};
// The default argument of every function that takes an engine lock: filled in where that
// function is called, so the report names the line that took the lock, as the thread checks
// name the line of their check, and not this header.
#define CAMRILL_LOCK_CALLER \
  { __builtin_FILE(), __builtin_LINE(), __builtin_FUNCTION() }

// In the order they are taken.
enum Level {
  kSourceList = 0,  // the manager's source list, held across a tick
  kFrame,           // a source's frame lock
  kUserList,        // "MutexLock": user entries, transport, every encode and decode
  kUserBuffer,      // "UserBuffer": frame buffer contents
  kManager,         // the manager's own lock: buffers, receivers, fields
  kLevels
};

#ifdef OMBRA_THREAD_CHECKS
// What each level is, for the line that reports a broken order.
inline const char* LevelName(int level) {
  static const char* const names[kLevels] = {"the source list", "a source's frame lock",
                                             "\"MutexLock\"", "\"UserBuffer\"",
                                             "the users' own lock"};
  return level >= 0 && level < kLevels ? names[level] : "no engine lock";
}
inline int* HeldByThisThread() {
  static thread_local int held[kLevels] = {};
  return held;
}
// Before the wait: checks the order, then counts the lock as held.
inline void Acquire(Level level, CLockPlace place = CAMRILL_LOCK_CALLER) {
  int* held = HeldByThisThread();
  if (held[level] == 0) {
    for (int later = level + 1; later < kLevels; ++later) {
      if (held[later] == 0) continue;
      char why[128];
      std::snprintf(why, sizeof(why), "capture engine lock taken out of order, while holding %s",
                    LevelName(later));
      Ombra::Client::Utility::ThreadContractBroken(place.file, place.line, place.function,
                                                   LevelName(level), why);
    }
  }
  ++held[level];
}
inline void Release(Level level) {
  int* held = HeldByThisThread();
  if (held[level] == 0) {
    Ombra::Client::Utility::ThreadContractBroken(__FILE__, __LINE__, __func__, LevelName(level),
                                                 "capture engine lock released but not held");
  }
  --held[level];
}
#else
inline void Acquire(Level, CLockPlace = CAMRILL_LOCK_CALLER) {}
inline void Release(Level) {}
#endif

// Holds a critical section for one scope; one of the engine's locks has its level, another
// lock (the instance lock) none.
class CSection {
 public:
  explicit CSection(CRITICAL_SECTION& section, Level level = kLevels,
                    CLockPlace place = CAMRILL_LOCK_CALLER)
      : m_section(section), m_level(level) {
    if (m_level != kLevels) Acquire(m_level, place);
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
