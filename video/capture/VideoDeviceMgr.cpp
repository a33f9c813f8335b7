#include "video/capture/VideoDeviceMgr.h"

#include <process.h>

#include <algorithm>
#include <cstring>

#include "video/capture/CaptureDevices.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/ThreadStop.h"
#include "video/capture/Trace.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoDeviceBase.h"
#include "video/capture/VideoDeviceCapDx.h"
#include "video/capture/VideoDeviceMediaPlayer.h"
#include "video/capture/VideoExportTransport.h"
#include "video/capture/VideoReceiver.h"

using CamrillLockOrder::CSection;

namespace {

CVideoDeviceMgr* g_instance = nullptr;
INIT_ONCE g_instanceLockOnce = INIT_ONCE_STATIC_INIT;
CRITICAL_SECTION g_instanceLock;

BOOL CALLBACK InitInstanceLock(PINIT_ONCE, void*, void**) {
  InitializeCriticalSection(&g_instanceLock);
  return TRUE;
}

// Starts a thread that runs a message loop and waits until its queue exists, so that
// posting to it cannot fail.
struct ThreadStart {
  void* owner;
  HANDLE queueReady;
};

}  // namespace

CVideoDeviceMgr* CVideoDeviceMgr::Instance() {
  InitOnceExecuteOnce(&g_instanceLockOnce, InitInstanceLock, nullptr, nullptr);
  CSection guard(g_instanceLock);
  if (g_instance == nullptr) g_instance = new CVideoDeviceMgr();
  return g_instance;
}

void CVideoDeviceMgr::DestroyInstance() {
  InitOnceExecuteOnce(&g_instanceLockOnce, InitInstanceLock, nullptr, nullptr);
  CVideoDeviceMgr* instance;
  {
    CSection guard(g_instanceLock);
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

CVideoDeviceMgr::CVideoDeviceMgr()
    : m_sourceType(0), m_captureThreadId(0), m_idleThreadId(0), m_frameCounter(0) {
  InitializeCriticalSection(&m_sourceLock);
}

CVideoDeviceMgr::~CVideoDeviceMgr() {
  // Sources first (their threads stop), then the capture thread, then every user.
  m_camera.reset();
  m_mediaPlayer.reset();
  StopThreads();
  m_users.DeleteAll();
  m_users.Clear();
  m_encoder.Close();
  DeleteCriticalSection(&m_sourceLock);
}

void CVideoDeviceMgr::Init(unsigned long uin, int width, int height, HWND notifyWindow,
                           const char* settings) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  // A second Init would start threads beside the running ones: refused.
  if (!m_users.Setup(uin, width, height, notifyWindow)) {
    if (m_devices.TracesOn()) CamrillTrace("CVideoDeviceMgr::Init: already initialised\n");
    return;
  }
  m_frameCounter = 0;
  m_devices.Load(settings);
  m_encoder.Init(CxvidVideoCodec::kEncoder, width, height);
  m_framed.assign(ChunkFormat::kMaxFramedBytes, 0);
  StartThreads();
  m_devices.Enumerate();
}

void CVideoDeviceMgr::SetUIWnd(HWND window) { m_users.SetNotifyWindow(window); }

void CVideoDeviceMgr::SetMyUin(unsigned long uin) { m_users.SetOwnUin(uin); }

int CVideoDeviceMgr::AddUser(unsigned long uin) {
  if (m_users.Add(uin, m_devices.TracesOn()) == 0) return 0;
  if (m_devices.TracesOn())
    CamrillTrace("\n\nCVideoDeviceMgr::AddUser uin = %u  \n\n", static_cast<unsigned>(uin));
  return 1;
}

int CVideoDeviceMgr::DeleteUser(unsigned long uin) { return m_users.Delete(uin); }

void CVideoDeviceMgr::DeleteAllUser() { m_users.DeleteAll(); }

int CVideoDeviceMgr::StartVideoCapture(int on) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  if (on) {
    if (m_camera || m_devices.Enumerate() == 0) return 0;
    m_frameCounter = 0;
    m_devices.Reload();
    int width;
    int height;
    m_users.FrameSize(&width, &height);
    StartSource(m_camera, new CVideoDeviceCapDx(this, width, height));
    return 1;
  }
  // The source stops (its callback detached, its graph stopped) before it is freed; leaving
  // the source list waits for a tick that uses it.
  if (m_camera) m_camera->Stop();
  m_camera.reset();
  UpdateCaptureTimer();
  m_frameCounter = 0;
  return 1;
}

void CVideoDeviceMgr::StartMediaPlayer(int on) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  if (on) {
    if (m_mediaPlayer) return;
    int width;
    int height;
    m_users.FrameSize(&width, &height);
    StartSource(m_mediaPlayer, new CVideoDeviceMediaPlayer(this, width, height));
    return;
  }
  if (!m_mediaPlayer) return;
  {
    CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
    m_sourceType = m_camera ? CVideoDeviceBase::kCamera : CVideoDeviceBase::kNone;
  }
  m_mediaPlayer->Stop();
  m_mediaPlayer.reset();
  UpdateCaptureTimer();
}

void CVideoDeviceMgr::StartSource(std::unique_ptr<CVideoDeviceBase>& slot,
                                  CVideoDeviceBase* source) {
  slot.reset(source);
  {
    CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
    m_sourceType = source->Type();
  }
  // A camera that fails to start stays in place; the caller learns of it by notification.
  source->Start();
  // The capture timer runs while any source exists: the shared-memory source produces
  // frames with or without a camera.
  UpdateCaptureTimer();
}

void CVideoDeviceMgr::SwitchDevice(int type) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
  if ((type == CVideoDeviceBase::kCamera && !m_camera) ||
      (type == CVideoDeviceBase::kMediaPlayer && !m_mediaPlayer)) {
    type = CVideoDeviceBase::kNone;
  }
  m_sourceType = type;
}

int CVideoDeviceMgr::CurrentSourceType() {
  CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
  return m_sourceType;
}

void CVideoDeviceMgr::UpdateCaptureTimer() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  WPARAM on = (m_camera || m_mediaPlayer) ? 1 : 0;
  if (m_captureThread.IsValid())
    PostThreadMessageW(m_captureThreadId, kCaptureSwitchMessage, on, 0);
  if (m_idleThread.IsValid()) PostThreadMessageW(m_idleThreadId, kIdleSwitchMessage, on, 0);
}

void CVideoDeviceMgr::SetTransport(CVideoExportTransport* transport) {
  m_users.SetTransport(transport);
}

void CVideoDeviceMgr::SendUser(unsigned long uin, int flag) { m_users.SetSend(uin, flag); }

void CVideoDeviceMgr::SendAll(int flag) { m_users.SetSendAll(flag); }

void CVideoDeviceMgr::ReciveData(unsigned long uin, const char* data, int length) {
  m_users.Receive(uin, data, length);
}

uint32_t CVideoDeviceMgr::DroppedDatagrams(unsigned long uin) {
  return m_users.DroppedDatagrams(uin);
}

int CVideoDeviceMgr::GetVideoCapCount() { return m_devices.Enumerate(); }

char* CVideoDeviceMgr::GetVideoCapDevName(int index) { return m_devices.Name(index); }

int CVideoDeviceMgr::IsVideoCapInit() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  return m_camera && m_camera->IsRunning() ? 1 : 0;
}

void CVideoDeviceMgr::SetDefaultCap(int index) { m_devices.WriteVideoDev(index); }

bool CVideoDeviceMgr::ShowPropertyPages(HWND parent) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  if (!m_camera) return false;
  return static_cast<CVideoDeviceCapDx*>(m_camera.get())->ShowPropertyPages(parent);
}

void CVideoDeviceMgr::RegisterSource(CVideoDeviceBase* source) {
  CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
  if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
    m_sources.push_back(source);
}

void CVideoDeviceMgr::UnregisterSource(CVideoDeviceBase* source) {
  CSection guard(m_sourceLock, CamrillLockOrder::kSourceList);
  m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void CVideoDeviceMgr::Notify(UINT message) {
  HWND window = nullptr;
  unsigned long uin = 0;
  // Sent after "MutexLock" is released: the window's thread may need it to answer.
  if (m_users.NotifyTarget(&window, &uin))
    SendMessageW(window, message, static_cast<WPARAM>(uin), 0);
}

size_t CVideoDeviceMgr::ThreadCount() {
  size_t count = (m_captureThread.IsValid() ? 1 : 0) + (m_idleThread.IsValid() ? 1 : 0);
  return count + m_users.RunningReceivers();
}

void CVideoDeviceMgr::StartThreads() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  for (int which = 0; which < 2; ++which) {
    Ombra::Client::Utility::CScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ThreadStart start = {this, ready.Get()};
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, which == 0 ? CaptureThreadProcedure : IdleThreadProcedure, &start, 0, &id));
    if (thread == nullptr) continue;
    WaitForSingleObject(ready.Get(), INFINITE);
    if (which == 0) {
      m_captureThread.Reset(thread);
      m_captureThreadId = id;
    } else {
      m_idleThread.Reset(thread);
      m_idleThreadId = id;
    }
  }
}

void CVideoDeviceMgr::StopThreads() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  StopMessageThread(m_captureThread, m_captureThreadId);
  StopMessageThread(m_idleThread, m_idleThreadId);
}

unsigned __stdcall CVideoDeviceMgr::CaptureThreadProcedure(void* context) {
  ThreadStart* start = static_cast<ThreadStart*>(context);
  CVideoDeviceMgr* self = static_cast<CVideoDeviceMgr*>(start->owner);
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  SetEvent(start->queueReady);
  self->RunCaptureThread();
  return 0;
}

unsigned __stdcall CVideoDeviceMgr::IdleThreadProcedure(void* context) {
  ThreadStart* start = static_cast<ThreadStart*>(context);
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  SetEvent(start->queueReady);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
  }
  return 0;
}

void CVideoDeviceMgr::RunCaptureThread() {
  UINT_PTR timer = 0;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kCaptureSwitchMessage) {
      if (timer) KillTimer(nullptr, timer);
      timer = message.wParam ? SetTimer(nullptr, 0, 1000 / kFrameRate, nullptr) : 0;
    } else if (message.message == WM_TIMER && message.hwnd == nullptr) {
      CaptureTick();
    }
  }
  if (timer) KillTimer(nullptr, timer);
}

void CVideoDeviceMgr::CaptureTick() {
  CSection sources(m_sourceLock, CamrillLockOrder::kSourceList);
  CVideoDeviceBase* source = nullptr;
  for (CVideoDeviceBase* candidate : m_sources) {
    if (candidate->Type() == m_sourceType) {
      source = candidate;
      break;
    }
  }
  if (source == nullptr) return;
  // A look without the lock: a tick without a new frame costs no round trip, and a frame
  // stored just after it is taken by the next tick.
  if (!source->HasNewFrame()) return;
  CVideoDeviceBase::CFrameGuard frame(*source);
  if (!source->HasNewFrame()) return;
  // "MutexLock" and "UserBuffer" in one wait, one round trip to Wine's server instead of two.
  // Both or none is held, so this fits the order "MutexLock" before "UserBuffer" of every
  // other thread and process. "UserBuffer" only when there is an own frame buffer to write:
  // each take and release is a round trip. (An own buffer added meanwhile gets the next
  // frame.)
  const bool ownBuffer = m_users.HasOwnBuffer();
  CNamedMutexesGuard held({&m_users.UserListLock(), ownBuffer ? &m_users.BufferLock() : nullptr});
  if (!held.Owns()) return;
  source->SetNewFrame(false);
  if (ownBuffer) {
    m_users.StoreOwnFrame(source->FrameBuffer(), source->FrameLength());
    // Readers of the frame buffers do not wait for the encoding.
    held.Release(m_users.BufferLock());
  }
  EncodeAndSend(source->FrameBuffer());
}

void CVideoDeviceMgr::EncodeAndSend(const uint8_t* frame) {
  const uint8_t* encoded = nullptr;
  bool keyFrame = false;
  int size = m_encoder.EncodeHeld(frame, &encoded, &keyFrame);
  if (size <= 0) return;
  // The datagram scheme addresses at most 0x9FFF encoded bytes: a larger frame is dropped.
  if (static_cast<size_t>(size) > ChunkFormat::kMaxEncodedBytes) {
    if (m_devices.TracesOn()) CamrillTrace("CVideoDeviceMgr: frame of %d bytes dropped\n", size);
    return;
  }
  if (!m_users.HasTransport()) return;
  uint32_t frameNumber = static_cast<uint32_t>(m_frameCounter);
  ChunkFormat::WriteFrameHeader(m_framed.data(), keyFrame, frameNumber, static_cast<size_t>(size));
  std::memcpy(m_framed.data() + ChunkFormat::kFrameHeaderBytes, encoded, static_cast<size_t>(size));
  m_users.SendFramed(m_framed.data(), ChunkFormat::kFrameHeaderBytes + static_cast<size_t>(size),
                     frameNumber, m_devices.TracesOn());
  InterlockedIncrement(&m_frameCounter);
}
