// CNamedMutex: one handle of a named mutex that threads and processes share ("MutexLock",
// "UserBuffer"). Owned by one object; lockable from any thread; a thread
// may take it again while holding it. A wait that finds the mutex abandoned by a thread or
// process that died holding it counts as acquired: the data it guards is checked by every
// reader anyway, and refusing would block every later frame. "MutexLock" and "UserBuffer"
// take their place in the engine's lock order (LockOrder.h), checked with the thread checks.
#pragma once

#include <windows.h>

#include <cwchar>
#include <initializer_list>

#include "utility/ScopedHandle.h"
#include "video/capture/LockOrder.h"

// Names shared with other modules and processes; letter for letter.
namespace CamrillNames {
constexpr const wchar_t* kUserListMutex = L"MutexLock";
constexpr const wchar_t* kUserBufferMutex = L"UserBuffer";
constexpr const wchar_t* kShareMemory = L"VIDEOSHAREMEM";
}  // namespace CamrillNames

class CNamedMutex {
 public:
  explicit CNamedMutex(const wchar_t* name)
      : m_handle(CreateMutexW(nullptr, FALSE, name)), m_level(LevelOf(name)) {}
  CNamedMutex(const CNamedMutex&) = delete;
  CNamedMutex& operator=(const CNamedMutex&) = delete;

  bool IsValid() const { return m_handle.IsValid(); }
  HANDLE Get() const { return m_handle.Get(); }
  // Waits at most timeoutMs; true when this thread now holds the mutex.
  bool Lock(DWORD timeoutMs = INFINITE,
            CamrillLockOrder::CLockPlace place = CAMRILL_LOCK_CALLER) const {
    if (m_level != CamrillLockOrder::kLevels) CamrillLockOrder::Acquire(m_level, place);
    bool acquired = WaitAcquired(m_handle.Get(), timeoutMs);
    if (!acquired) Released();
    return acquired;
  }
  void Unlock() const {
    if (!m_handle.IsValid()) return;
    ReleaseMutex(m_handle.Get());
    Released();
  }
  // The place in the lock order, kLevels for a name outside it.
  CamrillLockOrder::Level Level() const { return m_level; }

  // The one reading of a wait result on these mutexes.
  static bool WaitAcquired(HANDLE mutex, DWORD timeoutMs) {
    if (mutex == nullptr) return false;
    DWORD result = WaitForSingleObject(mutex, timeoutMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }

 private:
  void Released() const {
    if (m_level != CamrillLockOrder::kLevels) CamrillLockOrder::Release(m_level);
  }
  static CamrillLockOrder::Level LevelOf(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, CamrillNames::kUserListMutex) == 0)
      return CamrillLockOrder::kUserList;
    if (name != nullptr && std::wcscmp(name, CamrillNames::kUserBufferMutex) == 0)
      return CamrillLockOrder::kUserBuffer;
    return CamrillLockOrder::kLevels;
  }

  Ombra::Client::Utility::CScopedHandle m_handle;
  CamrillLockOrder::Level m_level;
};

// Holds a CNamedMutex for one scope; Owns() tells whether the wait succeeded.
class CNamedMutexGuard {
 public:
  explicit CNamedMutexGuard(const CNamedMutex& mutex, DWORD timeoutMs = INFINITE,
                            CamrillLockOrder::CLockPlace place = CAMRILL_LOCK_CALLER)
      : m_mutex(mutex), m_owns(mutex.Lock(timeoutMs, place)) {}
  ~CNamedMutexGuard() {
    if (m_owns) m_mutex.Unlock();
  }
  CNamedMutexGuard(const CNamedMutexGuard&) = delete;
  CNamedMutexGuard& operator=(const CNamedMutexGuard&) = delete;
  bool Owns() const { return m_owns; }

 private:
  const CNamedMutex& m_mutex;
  bool m_owns;
};

// Holds up to four named mutexes for one scope, taken in one wait that gets all or none (one
// round trip to Wine's server instead of one per mutex). It never holds one while waiting
// for another, so it cannot deadlock with threads that take them one after the other in
// any order. A null entry is left out (a mutex the caller needs only sometimes). Release()
// lets one go early; the destructor releases the rest.
class CNamedMutexesGuard {
 public:
  static constexpr size_t kMost = 4;

  CNamedMutexesGuard(std::initializer_list<const CNamedMutex*> mutexes, DWORD timeoutMs = INFINITE,
                     CamrillLockOrder::CLockPlace place = CAMRILL_LOCK_CALLER)
      : m_count(0), m_owns(false) {
    HANDLE handles[kMost];
    for (const CNamedMutex* mutex : mutexes) {
      if (mutex == nullptr) continue;
      if (m_count == kMost || !mutex->IsValid()) return;
      m_held[m_count] = mutex;
      handles[m_count++] = mutex->Get();
    }
    if (m_count == 0) return;
    // Taken all at once, so their order among themselves does not matter; against the locks
    // this thread holds it does, as if they were taken one by one from the first in order.
    Ordered([place](CamrillLockOrder::Level level) { CamrillLockOrder::Acquire(level, place); });
    DWORD result = WaitForMultipleObjects(static_cast<DWORD>(m_count), handles, TRUE, timeoutMs);
    // With a wait for all, an abandoned result means every one is held as well.
    m_owns = result < WAIT_OBJECT_0 + m_count ||
             (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + m_count);
    if (!m_owns) Ordered(CamrillLockOrder::Release);
  }
  ~CNamedMutexesGuard() {
    for (size_t i = m_count; m_owns && i > 0; --i)
      if (m_held[i - 1] != nullptr) m_held[i - 1]->Unlock();
  }
  CNamedMutexesGuard(const CNamedMutexesGuard&) = delete;
  CNamedMutexesGuard& operator=(const CNamedMutexesGuard&) = delete;

  bool Owns() const { return m_owns; }
  void Release(const CNamedMutex& mutex) {
    for (size_t i = 0; m_owns && i < m_count; ++i) {
      if (m_held[i] == &mutex) {
        mutex.Unlock();
        m_held[i] = nullptr;
      }
    }
  }

 private:
  // The held ones' levels, lowest first: as if taken one by one in the order.
  template <class Step>
  void Ordered(Step step) const {
    for (int level = 0; level < CamrillLockOrder::kLevels; ++level)
      for (size_t i = 0; i < m_count; ++i)
        if (m_held[i]->Level() == level) step(m_held[i]->Level());
  }

  const CNamedMutex* m_held[kMost] = {};
  size_t m_count;
  bool m_owns;
};
