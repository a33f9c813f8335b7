// CNamedMutex: one handle of a named mutex that threads and processes share ("MutexLock",
// "UserBuffer", "VideoDeviceBase"). Owned by one object; lockable from any thread; a thread
// may take it again while holding it. A wait that finds the mutex abandoned by a thread or
// process that died holding it counts as acquired: the data it guards is checked by every
// reader anyway, and refusing would block every later frame.
#pragma once

#include <windows.h>

#include "utility/ScopedHandle.h"

class CNamedMutex {
 public:
  explicit CNamedMutex(const wchar_t* name)
      : m_handle(CreateMutexW(nullptr, FALSE, name)) {}
  CNamedMutex(const CNamedMutex&) = delete;
  CNamedMutex& operator=(const CNamedMutex&) = delete;

  bool IsValid() const { return m_handle.IsValid(); }
  HANDLE Get() const { return m_handle.Get(); }
  // Waits at most timeoutMs; true when this thread now holds the mutex.
  bool Lock(DWORD timeoutMs = INFINITE) const { return WaitAcquired(m_handle.Get(), timeoutMs); }
  void Unlock() const {
    if (m_handle.IsValid()) ReleaseMutex(m_handle.Get());
  }

  // The one reading of a wait result on these mutexes.
  static bool WaitAcquired(HANDLE mutex, DWORD timeoutMs) {
    if (mutex == nullptr) return false;
    DWORD result = WaitForSingleObject(mutex, timeoutMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }

 private:
  Ombra::Client::Utility::CScopedHandle m_handle;
};

// Holds a CNamedMutex for one scope; Owns() tells whether the wait succeeded.
class CNamedMutexGuard {
 public:
  explicit CNamedMutexGuard(const CNamedMutex& mutex, DWORD timeoutMs = INFINITE)
      : m_mutex(mutex), m_owns(mutex.Lock(timeoutMs)) {}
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

// Names shared with other modules and processes; letter for letter.
namespace CamrillNames {
constexpr const wchar_t* kUserListMutex = L"MutexLock";
constexpr const wchar_t* kUserBufferMutex = L"UserBuffer";
constexpr const wchar_t* kFrameSourceMutex = L"VideoDeviceBase";
constexpr const wchar_t* kShareMemory = L"VIDEOSHAREMEM";
}  // namespace CamrillNames
