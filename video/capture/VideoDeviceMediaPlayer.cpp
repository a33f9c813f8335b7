/*
 * Runs the shared-memory frame source. Start makes the reader and a polling thread, then waits
 * until that thread's message queue exists. The thread's loop calls Poll on each tick of its own
 * timer, and Poll copies a waiting frame into the base frame buffer under the frame guard. Stop
 * ends the thread through its queue and frees the reader.
 */
#include "video/capture/VideoDeviceMediaPlayer.h"

#include <process.h>

#include "video/capture/ThreadStop.h"

CVideoDeviceMediaPlayer::CVideoDeviceMediaPlayer(CVideoDeviceMgr* manager, int width, int height)
    : CVideoDeviceBase(manager, kMediaPlayer, width, height) {}

CVideoDeviceMediaPlayer::~CVideoDeviceMediaPlayer() { Stop(); }

int CVideoDeviceMediaPlayer::Start() {
  // A running source keeps its thread; a second Start still reports 1.
  if (m_thread.IsValid()) return 1;
  m_reader.reset(new CVideoShareMem());
  m_queueReady.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  unsigned id = 0;
  m_thread.Reset(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, ThreadProcedure, this, CREATE_SUSPENDED, &id)));
  if (!m_thread.IsValid()) return 1;
  m_threadId = id;
  ResumeThread(m_thread.Get());
  // Stop posts WM_QUIT to the thread's queue, so the queue must exist first.
  WaitForSingleObject(m_queueReady.Get(), INFINITE);
  m_running = true;
  return 1;
}

int CVideoDeviceMediaPlayer::Stop() {
  StopMessageThread(m_thread, m_threadId);
  m_reader.reset();
  m_running = false;
  return 1;
}

unsigned __stdcall CVideoDeviceMediaPlayer::ThreadProcedure(void* context) {
  static_cast<CVideoDeviceMediaPlayer*>(context)->Run();
  return 0;
}

void CVideoDeviceMediaPlayer::Run() {
  MSG message;
  // Creates this thread's message queue before the event lets Start return.
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  SetEvent(m_queueReady.Get());
  UINT_PTR timer = SetTimer(nullptr, 0, kPollMs, nullptr);
  // Ends on WM_QUIT (0) or on error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
      Poll();
    } else {
      DispatchMessageW(&message);
    }
  }
  KillTimer(nullptr, timer);
}

void CVideoDeviceMediaPlayer::Poll() {
  if (!m_reader) return;
  m_reader->SetFormat(Width(), Height(), 3);
  CFrameGuard guard(*this);
  uint32_t length = 0;
  int width = 0;
  int height = 0;
  // Only a successful read marks a new frame for the capture tick.
  if (m_reader->ReadFrame(FrameBuffer(), FrameCapacity(), &length, &width, &height)) {
    SetFrameLength(length);
    SetNewFrame(true);
  }
}
