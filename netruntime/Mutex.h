// Mutex: a recursive lock over a critical section that knows its owner, so Unlock by a
// thread that does not hold it is ignored. MutexLocker holds one level for a scope.
// Cond: an event-backed condition; Signal is remembered until one waiter takes it.
// None of them is copyable; each is destroyed by its owner when no thread uses it.
#pragma once

// winsock2.h before windows.h, so users that include both in either order build.
#include <winsock2.h>
#include <windows.h>

#include "netruntime/WirecoreApi.h"

class WIRECORE_API Mutex {
 public:
  Mutex();
  ~Mutex();

  void Lock();
  void Unlock();

 private:
  Mutex(const Mutex&);
  Mutex& operator=(const Mutex&);

  CRITICAL_SECTION m_section;
  volatile DWORD m_owner;  // thread id of the holder, 0 when free
  int m_count;             // recursion depth; changed only by the holder
};

class WIRECORE_API MutexLocker {
 public:
  explicit MutexLocker(Mutex* mutex);  // null: locks nothing
  // Releases every level this locker still holds.
  ~MutexLocker();

  void Lock();
  // Releases one level taken through this locker (none left: does nothing).
  void Unlock();

 private:
  MutexLocker(const MutexLocker&);
  MutexLocker& operator=(const MutexLocker&);

  Mutex* m_mutex;
  int m_held;  // levels taken through this locker and not yet released
};

class WIRECORE_API Cond {
 public:
  Cond();
  ~Cond();

  // Releases one level of mutex (the caller holds it once), waits for a signal or
  // a broadcast (ms <= 0: without limit) and takes the mutex again.
  void Wait(Mutex* mutex, int ms);
  void Signal();
  // Wakes every thread waiting at the time of the call.
  void Broadcast();

 private:
  Cond(const Cond&);
  Cond& operator=(const Cond&);

  struct Generation;
  Generation* AcquireGeneration();
  void ReleaseGeneration(Generation* generation);

  HANDLE m_event;               // auto-reset: one Signal, one waiter
  CRITICAL_SECTION m_waitLock;  // guards the two fields below
  int m_waiters;
  Generation* m_generation;  // the waiters since the last Broadcast
};
