// BaseThread: base of the runtime's threads. Start runs Entry on a new thread, which
// finds its object again through GetCurrent (thread-local storage, allocated by
// Initialize). The owner stops the thread (StopAndWaitForThread, or a stop request
// followed by Join) before deleting it; the destructor only closes the handle.
#pragma once

// winsock2.h before windows.h, so users that include both in either order build.
#include <winsock2.h>
#include <windows.h>

#include "netruntime/WirecoreApi.h"

class WIRECORE_API BaseThread {
 public:
  BaseThread();
  virtual ~BaseThread();

  virtual void Entry() = 0;

  // false when the thread could not be created.
  bool Start();
  void Join();
  void StopAndWaitForThread();
  void SendStopRequest();
  bool IsStopRequested();

  void SetSeqNo(unsigned seqNo);
  unsigned GetSeqNo();
  void SetThreadData(void* data);
  void* GetThreadData();
  HANDLE GetThreadID();

  static void Initialize();
  static void Destroy();
  static BaseThread* GetCurrent();
  static unsigned long GetCurrentThreadID();
  static void Sleep(unsigned ms);
  static void SetMainThreadData(void* data);
  static void* GetMainThreadData();
  // The calling thread's last platform error as a portable code (see the table).
  static int GetErrno();
  static int ErrnoFromPlatformError(unsigned long error);

 private:
  BaseThread(const BaseThread&);
  BaseThread& operator=(const BaseThread&);

  static DWORD WINAPI EntryRoutine(void* self);

  volatile LONG m_stopRequested;
  bool m_joined;
  unsigned m_seqNo;
  HANDLE m_thread;
  void* m_data;

  static DWORD s_tlsIndex;
  static void* s_mainThreadData;
};
