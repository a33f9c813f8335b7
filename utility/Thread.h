// CThread: runs one job on a worker thread; what the job posts to its notify window reaches
// the owner's OnMessage on the thread that called Start. Start, Stop and destruction happen
// on that thread, which runs a message loop; the job touches only the two handles it is
// given. Stop asks the job to end and terminates it after kStopWaitMs.
#pragma once

#include <windows.h>

#include "utility/MessageWindow.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Client {
namespace Utility {

class IWorkThread {
 public:
  // On the worker thread. Watch stopEvent; post results to notifyWindow. The result is the
  // thread's exit code.
  virtual int Run(HANDLE stopEvent, HWND notifyWindow) = 0;

 protected:
  ~IWorkThread() = default;
};

class ICallerThread {
 public:
  // On the thread that started the worker, for each message the job posted.
  virtual void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~ICallerThread() = default;
};

class CThread : public IMessageWindowCallback {
 public:
  // How long Stop waits for the job to see the stop event before terminating it (ms).
  static constexpr DWORD kStopWaitMs = 1000;

  CThread();
  virtual ~CThread();

  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

  // Runs job on a new thread; owner (may be null) receives its messages. False when a
  // thread is held already (also one that ended but whose end is not processed yet), job is
  // null, or the thread cannot be set up. Neither job nor owner is owned.
  bool Start(IWorkThread* job, ICallerThread* owner);
  // Signals the stop event, waits up to kStopWaitMs, terminates a job that has not ended,
  // and drops the job's pending messages. Not from the worker thread.
  void Stop();
  bool IsRunning() const { return m_thread.IsValid(); }

 private:
  static unsigned __stdcall ThreadProcedure(void* context);
  void CleanUp();

  CScopedHandle m_thread;
  CScopedHandle m_stopEvent;  // manual reset
  DWORD m_threadId;
  CMessageWindow m_notifyWindow;
  IWorkThread* m_job;
  ICallerThread* m_owner;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
