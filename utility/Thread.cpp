#include "utility/Thread.h"

#include <process.h>

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// Posted by the worker after the job returned; both parameters 0.
const UINT kEndMessage = WM_CLOSE;

}  // namespace

CThread::CThread() : m_threadId(0), m_job(nullptr), m_owner(nullptr) {}

CThread::~CThread() { Stop(); }

bool CThread::Start(IWorkThread* job, ICallerThread* owner) {
  if (m_thread.IsValid() || job == nullptr) return false;
  m_stopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_stopEvent.IsValid()) return false;
  m_job = job;
  m_owner = owner;
  if (m_notifyWindow.Create(this) != nullptr) {
    unsigned threadId = 0;
    // Created suspended so that every field is in place before the job starts.
    m_thread.Reset(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &CThread::ThreadProcedure, this, CREATE_SUSPENDED, &threadId)));
    if (m_thread.IsValid()) {
      m_threadId = threadId;
      ResumeThread(m_thread.Get());
      return true;
    }
  }
  CleanUp();
  return false;
}

unsigned __stdcall CThread::ThreadProcedure(void* context) {
  // Read once, before the job runs; Start has set them and nothing changes them while the
  // thread is held.
  CThread* self = static_cast<CThread*>(context);
  HANDLE stopEvent = self->m_stopEvent.Get();
  IWorkThread* job = self->m_job;
  HWND notifyWindow = self->m_notifyWindow.GetHandle();
  if (stopEvent == nullptr || job == nullptr || notifyWindow == nullptr ||
      !IsWindow(notifyWindow)) {
    return 0;
  }
  int result = 0;
  try {
    result = job->Run(stopEvent, notifyWindow);
  } catch (...) {
    result = 0;
  }
  PostMessageW(notifyWindow, kEndMessage, 0, 0);
  return static_cast<unsigned>(result);
}

LRESULT CThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = false;
  if (message == kEndMessage) Stop();  // forgets the owner: it never sees the end message
  // The owner may destroy this object from here; nothing of it is touched afterwards.
  if (m_owner != nullptr) m_owner->OnMessage(message, wParam, lParam);
  return 0;
}

void CThread::Stop() {
  if (!m_thread.IsValid()) {
    m_notifyWindow.Destroy(true);
    return;
  }
  SetEvent(m_stopEvent.Get());
  if (WaitForSingleObject(m_thread.Get(), kStopWaitMs) != WAIT_OBJECT_0) {
    TerminateThread(m_thread.Get(), 0);
    // Termination is asynchronous; let it complete before the handles go.
    WaitForSingleObject(m_thread.Get(), kStopWaitMs);
  }
  CleanUp();
}

void CThread::CleanUp() {
  m_thread.Close();
  m_stopEvent.Close();
  m_notifyWindow.Destroy(true);
  m_threadId = 0;
  m_job = nullptr;
  m_owner = nullptr;
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
