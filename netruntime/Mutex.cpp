/*
 * Builds a recursive, owner-aware lock on a critical section, and a scope guard that counts the
 * levels it took. Cond pairs an auto-reset event for Signal with a shared manual-reset event for
 * each broadcast generation. Cond::Wait drops one mutex level, joins the current generation, waits
 * on either event and then takes the mutex again. Broadcast sets the current generation's event
 * and detaches it, so later waiters start a new generation.
 */
#include "netruntime/Mutex.h"

#include <new>

Mutex::Mutex() : m_owner(0), m_count(0) { InitializeCriticalSection(&m_section); }

Mutex::~Mutex() { DeleteCriticalSection(&m_section); }

Mutex::Mutex(const Mutex&) : m_owner(0), m_count(0) { InitializeCriticalSection(&m_section); }

Mutex& Mutex::operator=(const Mutex&) { return *this; }

void Mutex::Lock() {
  DWORD self = GetCurrentThreadId();
  // m_owner can equal this thread's id only if this thread stored it, so the unlocked read is
  // enough to detect re-entry.
  if (m_owner != self) {
    EnterCriticalSection(&m_section);
    m_owner = self;
  }
  ++m_count;
}

void Mutex::Unlock() {
  // An Unlock from a thread that does not hold the mutex is dropped; the critical section is left
  // only when the depth returns to 0.
  if (m_owner != GetCurrentThreadId()) return;
  if (--m_count == 0) {
    // Cleared before leaving, so the next owner never sees a stale id.
    m_owner = 0;
    LeaveCriticalSection(&m_section);
  }
}

MutexLocker::MutexLocker(Mutex* mutex) : m_mutex(mutex), m_held(0) { Lock(); }

MutexLocker::~MutexLocker() {
  while (m_held > 0) Unlock();
}

MutexLocker::MutexLocker(const MutexLocker&) : m_mutex(nullptr), m_held(0) {}

MutexLocker& MutexLocker::operator=(const MutexLocker&) { return *this; }

void MutexLocker::Lock() {
  if (!m_mutex) return;
  m_mutex->Lock();
  ++m_held;
}

void MutexLocker::Unlock() {
  if (!m_mutex || m_held == 0) return;
  --m_held;
  m_mutex->Unlock();
}

// Broadcast must reach every current waiter, which one auto-reset event cannot do. The
// waiters of one generation share a manual-reset event that Broadcast sets and then
// replaces; the last waiter of a generation to leave closes it.
struct Cond::Generation {
  HANDLE released;
  int users;
};

Cond::Cond() : m_waiters(0), m_generation(nullptr) {
  m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  InitializeCriticalSection(&m_waitLock);
}

Cond::~Cond() {
  if (m_generation && m_generation->users == 0) {
    CloseHandle(m_generation->released);
    delete m_generation;
  }
  DeleteCriticalSection(&m_waitLock);
  if (m_event) CloseHandle(m_event);
}

Cond::Cond(const Cond&) : Cond() {}

Cond& Cond::operator=(const Cond&) { return *this; }

Cond::Generation* Cond::AcquireGeneration() {
  EnterCriticalSection(&m_waitLock);
  if (!m_generation) {
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (released) m_generation = new (std::nothrow) Generation{released, 0};
    if (!m_generation && released) CloseHandle(released);
  }
  Generation* generation = m_generation;
  if (generation) ++generation->users;
  ++m_waiters;
  LeaveCriticalSection(&m_waitLock);
  return generation;
}

void Cond::ReleaseGeneration(Generation* generation) {
  EnterCriticalSection(&m_waitLock);
  --m_waiters;
  // Only the last waiter of a generation that Broadcast has already detached frees it; the current
  // generation is kept for later waiters. Example: Broadcast with two users sets the event; the
  // first release leaves 1 user, and the second reaches 0 and closes the handle.
  bool last = generation && --generation->users == 0 && generation != m_generation;
  LeaveCriticalSection(&m_waitLock);
  if (last) {
    CloseHandle(generation->released);
    delete generation;
  }
}

void Cond::Wait(Mutex* mutex, int ms) {
  if (mutex) mutex->Unlock();
  Generation* generation = AcquireGeneration();
  DWORD timeout = ms <= 0 ? INFINITE : static_cast<DWORD>(ms);
  if (generation) {
    HANDLE handles[2] = {m_event, generation->released};
    WaitForMultipleObjects(2, handles, FALSE, timeout);
  } else {
    WaitForSingleObject(m_event, timeout);
  }
  ReleaseGeneration(generation);
  if (mutex) mutex->Lock();
}

void Cond::Signal() { SetEvent(m_event); }

void Cond::Broadcast() {
  EnterCriticalSection(&m_waitLock);
  Generation* generation = m_generation;
  m_generation = nullptr;
  if (generation) {
    SetEvent(generation->released);
    // A generation with no waiter left has nobody to release it, so Broadcast frees it here.
    if (generation->users == 0) {
      CloseHandle(generation->released);
      delete generation;
    }
  }
  LeaveCriticalSection(&m_waitLock);
}
