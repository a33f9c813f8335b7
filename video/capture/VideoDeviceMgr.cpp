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

namespace {

CVideoDeviceMgr* g_instance = nullptr;
INIT_ONCE g_instanceLockOnce = INIT_ONCE_STATIC_INIT;
CRITICAL_SECTION g_instanceLock;

BOOL CALLBACK InitInstanceLock(PINIT_ONCE, void*, void**) {
  InitializeCriticalSection(&g_instanceLock);
  return TRUE;
}

// Holds a critical section for one scope; one of the engine's locks has its level (checked
// in debug builds), the instance lock none.
class CSection {
 public:
  explicit CSection(CRITICAL_SECTION& section,
                    CamrillLockOrder::Level level = CamrillLockOrder::kLevels)
      : m_section(section), m_level(level) {
    if (m_level != CamrillLockOrder::kLevels) CamrillLockOrder::Acquire(m_level);
    EnterCriticalSection(&m_section);
  }
  ~CSection() {
    LeaveCriticalSection(&m_section);
    if (m_level != CamrillLockOrder::kLevels) CamrillLockOrder::Release(m_level);
  }
  CSection(const CSection&) = delete;
  CSection& operator=(const CSection&) = delete;

 private:
  CRITICAL_SECTION& m_section;
  CamrillLockOrder::Level m_level;
};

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
    : m_userListLock(CamrillNames::kUserListMutex),
      m_bufferLock(CamrillNames::kUserBufferMutex),
      m_transport(nullptr),
      m_sourceType(0),
      m_initialised(false),
      m_uin(0),
      m_width(0),
      m_height(0),
      m_notifyWindow(nullptr),
      m_deviceCount(0),
      m_captureThreadId(0),
      m_idleThreadId(0),
      m_frameCounter(0) {
  InitializeCriticalSection(&m_sourceLock);
  InitializeCriticalSection(&m_lock);
  std::memset(m_deviceNames, 0, sizeof(m_deviceNames));
}

CVideoDeviceMgr::~CVideoDeviceMgr() {
  // Sources first (their threads stop), then the capture thread, then every user.
  m_camera.reset();
  m_mediaPlayer.reset();
  StopThreads();
  DeleteAllUser();
  std::map<unsigned long, std::unique_ptr<CUserBuffer>> buffers;
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    buffers.swap(m_buffers);
  }
  buffers.clear();
  m_encoder.Close();
  DeleteCriticalSection(&m_lock);
  DeleteCriticalSection(&m_sourceLock);
}

void CVideoDeviceMgr::Init(unsigned long uin, int width, int height, HWND notifyWindow,
                           const char* settings) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    // A second Init would start threads beside the running ones: refused.
    if (m_initialised) {
      if (m_settings.TracesOn()) CamrillTrace("CVideoDeviceMgr::Init: already initialised\n");
      return;
    }
    m_initialised = true;
    m_uin = uin;
    m_width = width;
    m_height = height;
    m_notifyWindow = notifyWindow;
  }
  m_frameCounter = 0;
  m_settings.Load(settings);
  m_encoder.Init(CxvidVideoCodec::kEncoder, width, height);
  m_framed.assign(ChunkFormat::kMaxFramedBytes, 0);
  StartThreads();
  EnumerateDevices();
}

void CVideoDeviceMgr::SetUIWnd(HWND window) {
  CSection guard(m_lock, CamrillLockOrder::kManager);
  m_notifyWindow = window;
}

void CVideoDeviceMgr::SetMyUin(unsigned long uin) {
  CNamedMutexGuard users(m_userListLock);
  CSection guard(m_lock, CamrillLockOrder::kManager);
  m_uin = uin;
}

int CVideoDeviceMgr::AddUser(unsigned long uin) {
  int width;
  int height;
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    if (m_buffers.count(uin)) return 0;
    width = m_width;
    height = m_height;
  }
  // Made and started outside the manager's lock: the receiver's decoder takes "MutexLock",
  // and a capture tick holding "MutexLock" takes the manager's lock.
  std::unique_ptr<CUserBuffer> buffer(new CUserBuffer(uin, width, height, kBufferPrefix));
  std::unique_ptr<CVideoReceiver> receiver(
      new CVideoReceiver(uin, buffer.get(), width, height, m_settings.TracesOn()));
  receiver->Start();
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    // Another thread added the user meanwhile: ours go (the receiver first) after the lock.
    if (m_buffers.count(uin) || m_receivers.count(uin)) return 0;
    m_buffers[uin] = std::move(buffer);
    m_receivers[uin] = std::move(receiver);
  }
  {
    CNamedMutexGuard users(m_userListLock);
    for (const UserEntry& entry : m_users)
      if (entry.uin == uin) return 0;
    m_users.push_back({uin, 0});
  }
  if (m_settings.TracesOn())
    CamrillTrace("\n\nCVideoDeviceMgr::AddUser uin = %u  \n\n", static_cast<unsigned>(uin));
  return 1;
}

int CVideoDeviceMgr::DeleteUser(unsigned long uin) {
  std::unique_ptr<CVideoReceiver> receiver;
  std::unique_ptr<CUserBuffer> buffer;
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    auto found = m_buffers.find(uin);
    if (found == m_buffers.end()) return 0;
    buffer = std::move(found->second);
    m_buffers.erase(found);
    auto receiving = m_receivers.find(uin);
    if (receiving != m_receivers.end()) {
      receiver = std::move(receiving->second);
      m_receivers.erase(receiving);
    }
  }
  bool removed = false;
  {
    CNamedMutexGuard users(m_userListLock);
    auto entry = std::find_if(m_users.begin(), m_users.end(),
                              [uin](const UserEntry& e) { return e.uin == uin; });
    if (entry != m_users.end()) {
      m_users.erase(entry);
      removed = true;
    }
  }
  // No lock is held while the receiver's thread ends; the buffer goes after it.
  receiver.reset();
  buffer.reset();
  return removed ? 1 : 0;
}

void CVideoDeviceMgr::DeleteAllUser() {
  std::vector<unsigned long> uins;
  {
    CNamedMutexGuard users(m_userListLock);
    for (const UserEntry& entry : m_users) uins.push_back(entry.uin);
  }
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    for (const auto& buffer : m_buffers) uins.push_back(buffer.first);
  }
  for (unsigned long uin : uins) DeleteUser(uin);
  CNamedMutexGuard users(m_userListLock);
  m_users.clear();
}

int CVideoDeviceMgr::EnumerateDevices() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  m_deviceCount = EnumerateCaptureDevices(m_deviceNames, kMaxDevices);
  return m_deviceCount;
}

int CVideoDeviceMgr::StartVideoCapture(int on) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  if (on) {
    if (m_camera || EnumerateDevices() == 0) return 0;
    m_frameCounter = 0;
    m_settings.Reload();
    int width;
    int height;
    FrameSize(&width, &height);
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
    FrameSize(&width, &height);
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

void CVideoDeviceMgr::FrameSize(int* width, int* height) {
  CSection guard(m_lock, CamrillLockOrder::kManager);
  *width = m_width;
  *height = m_height;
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
  // Under the user-list lock, so no send runs through the old transport once this returns.
  CNamedMutexGuard users(m_userListLock);
  m_transport = transport;
}

void CVideoDeviceMgr::SendUser(unsigned long uin, int flag) {
  CNamedMutexGuard users(m_userListLock);
  for (UserEntry& entry : m_users)
    if (entry.uin == uin) entry.send = flag ? 1 : 0;
}

void CVideoDeviceMgr::SendAll(int flag) {
  CNamedMutexGuard users(m_userListLock);
  for (UserEntry& entry : m_users) entry.send = flag ? 1 : 0;
}

void CVideoDeviceMgr::ReciveData(unsigned long uin, const char* data, int length) {
  if (data == nullptr || length <= 0) return;
  CSection guard(m_lock, CamrillLockOrder::kManager);
  auto found = m_receivers.find(uin);
  if (found != m_receivers.end()) found->second->Post(data, length);
}

uint32_t CVideoDeviceMgr::DroppedDatagrams(unsigned long uin) {
  CSection guard(m_lock, CamrillLockOrder::kManager);
  auto found = m_receivers.find(uin);
  return found == m_receivers.end() ? 0 : found->second->DroppedDatagrams();
}

int CVideoDeviceMgr::GetVideoCapCount() { return EnumerateDevices(); }

char* CVideoDeviceMgr::GetVideoCapDevName(int index) {
  int count = EnumerateDevices();
  if (index < 0 || index >= count) return nullptr;
  return m_deviceNames[index];
}

int CVideoDeviceMgr::IsVideoCapInit() {
  OMBRA_ASSERT_THREAD(m_callerThread);
  return m_camera && m_camera->IsRunning() ? 1 : 0;
}

void CVideoDeviceMgr::SetDefaultCap(int index) {
  OMBRA_ASSERT_THREAD(m_callerThread);
  m_settings.WriteVideoDev(index);
}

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
  HWND window;
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    window = m_notifyWindow;
  }
  unsigned long uin = 0;
  bool hasUser = false;
  {
    CNamedMutexGuard users(m_userListLock);
    if (!m_users.empty()) {
      uin = m_users.back().uin;
      hasUser = true;
    }
  }
  // Sent after "MutexLock" is released: the window's thread may need it to answer.
  if (window != nullptr && hasUser) SendMessageW(window, message, static_cast<WPARAM>(uin), 0);
}

size_t CVideoDeviceMgr::ThreadCount() {
  size_t count = (m_captureThread.IsValid() ? 1 : 0) + (m_idleThread.IsValid() ? 1 : 0);
  CSection guard(m_lock, CamrillLockOrder::kManager);
  for (const auto& receiver : m_receivers) count += receiver.second->IsRunning() ? 1 : 0;
  return count;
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
  // other thread and process.
  CNamedMutexesGuard held({&m_userListLock, &m_bufferLock});
  if (!held.Owns()) return;
  source->SetNewFrame(false);
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    auto own = m_buffers.find(m_uin);
    void* pixels = own != m_buffers.end() ? own->second->GetBufferPtr() : nullptr;
    if (pixels != nullptr) {
      size_t bytes = std::min<size_t>(source->FrameLength(), own->second->GetPixelBytes());
      std::memcpy(pixels, source->FrameBuffer(), bytes);
      own->second->SetbUpdate(1);
    }
  }
  // Readers of the frame buffers do not wait for the encoding.
  held.Release(m_bufferLock);
  EncodeAndSend(source->FrameBuffer());
}

void CVideoDeviceMgr::EncodeAndSend(const uint8_t* frame) {
  const uint8_t* encoded = nullptr;
  bool keyFrame = false;
  int size = m_encoder.EncodeHeld(frame, &encoded, &keyFrame);
  if (size <= 0) return;
  // The datagram scheme addresses at most 0x9FFF encoded bytes: a larger frame is dropped.
  if (static_cast<size_t>(size) > ChunkFormat::kMaxEncodedBytes) {
    if (m_settings.TracesOn()) CamrillTrace("CVideoDeviceMgr: frame of %d bytes dropped\n", size);
    return;
  }
  if (m_transport == nullptr) return;
  uint32_t frameNumber = static_cast<uint32_t>(m_frameCounter);
  ChunkFormat::WriteFrameHeader(m_framed.data(), keyFrame, frameNumber, static_cast<size_t>(size));
  std::memcpy(m_framed.data() + ChunkFormat::kFrameHeaderBytes, encoded, static_cast<size_t>(size));
  unsigned long own;
  {
    CSection guard(m_lock, CamrillLockOrder::kManager);
    own = m_uin;
  }
  bool traces = m_settings.TracesOn();
  // A copy: a transport may change the user list from inside SendData. Its capacity stays,
  // so a frame allocates nothing.
  std::vector<UserEntry>& targets = m_sendTargets;
  targets.assign(m_users.begin(), m_users.end());
  ChunkFormat::ForEachDatagram(
      m_framed.data(), ChunkFormat::kFrameHeaderBytes + static_cast<size_t>(size), frameNumber,
      [&](uint8_t* datagram, size_t length, uint32_t index, uint16_t offset, size_t n) {
        for (const UserEntry& entry : targets) {
          if (!entry.send || entry.uin == own) continue;
          if (traces) {
            CamrillTrace(
                "\n\n.....++++++++++++++++++++++++++++++send...uin = %u id= %u subid = %u pos = %u "
                "len = %u \n\n",
                static_cast<unsigned>(entry.uin), frameNumber, index, static_cast<unsigned>(offset),
                static_cast<unsigned>(n));
          }
          m_transport->SendData(entry.uin, reinterpret_cast<char*>(datagram),
                                static_cast<int>(length));
        }
      });
  InterlockedIncrement(&m_frameCounter);
}
