// CVideoDeviceMgr: the process-wide engine behind CVideoEngine. Owns the frame sources, the
// users (frame buffer, receiver, send flag), the settings, the encoder, the capture thread
// (a 1000 / 7 ms tick that encodes the current source's new frame and sends its chunks) and
// an idle thread. Made by the first facade call, destroyed by Terminate; its operations run
// on the caller's thread. Locks, always taken in this order and never while waiting for a
// thread: the source list (held across a tick) -> "MutexLock" (user entries, transport,
// codecs) -> m_lock (buffers, receivers, fields) -> "UserBuffer".
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "utility/ScopedHandle.h"
#include "utility/ThreadChecker.h"
#include "video/capture/AVSetting.h"
#include "video/capture/CodecLock.h"
#include "video/capture/NamedMutex.h"

class CUserBuffer;
class CVideoDeviceBase;
class CVideoExportTransport;
class CVideoReceiver;

class CVideoDeviceMgr {
 public:
  static constexpr UINT kReceiveMessage = 1224;
  static constexpr UINT kIdleSwitchMessage = 1225;
  static constexpr UINT kCaptureSwitchMessage = 1226;
  static constexpr int kFrameRate = 7;  // capture tick: 1000 / 7 = 142 ms
  static constexpr int kMaxDevices = 256;
  static constexpr int kDeviceNameBytes = 256;
  static constexpr const char* kBufferPrefix = "QMZ";

  static CVideoDeviceMgr* Instance();
  static void DestroyInstance();

  void Init(unsigned long uin, int width, int height, HWND notifyWindow, const char* settings);
  void SetUIWnd(HWND window);
  void SetMyUin(unsigned long uin);
  int AddUser(unsigned long uin);
  int DeleteUser(unsigned long uin);
  void DeleteAllUser();
  int StartVideoCapture(int on);
  void StartMediaPlayer(int on);
  void SwitchDevice(int type);
  void SetTransport(CVideoExportTransport* transport);
  void SendUser(unsigned long uin, int flag);
  void SendAll(int flag);
  void ReciveData(unsigned long uin, const char* data, int length);
  int GetVideoCapCount();
  char* GetVideoCapDevName(int index);
  int IsVideoCapInit();
  void SetDefaultCap(int index);
  bool ShowPropertyPages(HWND parent);

  // For the frame sources.
  void RegisterSource(CVideoDeviceBase* source);
  void UnregisterSource(CVideoDeviceBase* source);
  void Notify(UINT message);
  int VideoDevSetting() const { return m_settings.VideoDev(); }
  int DeviceCount() const { return m_deviceCount; }
  bool TracesOn() const { return m_settings.TracesOn(); }

  // One capture tick, as the capture thread runs it.
  void CaptureTick();
  // Observers for tests.
  uint32_t FrameCounter() const { return static_cast<uint32_t>(m_frameCounter); }
  int CurrentSourceType();
  size_t ThreadCount();
  uint32_t DroppedDatagrams(unsigned long uin);

 private:
  struct UserEntry {
    unsigned long uin;
    int send;
  };

  CVideoDeviceMgr();
  ~CVideoDeviceMgr();
  int EnumerateDevices();
  void StartThreads();
  void StopThreads();
  void UpdateCaptureTimer();
  void FrameSize(int* width, int* height);
  // Makes source the one of its kind held in slot and the current source, and starts it.
  void StartSource(std::unique_ptr<CVideoDeviceBase>& slot, CVideoDeviceBase* source);
  // The caller holds "MutexLock".
  void EncodeAndSend(const uint8_t* frame);
  static unsigned __stdcall CaptureThreadProcedure(void* context);
  static unsigned __stdcall IdleThreadProcedure(void* context);
  void RunCaptureThread();

  CNamedMutex m_userListLock;  // "MutexLock": m_users, m_transport
  CNamedMutex m_bufferLock;    // "UserBuffer", the frame buffers' contents
  std::vector<UserEntry> m_users;
  CVideoExportTransport* m_transport;

  CRITICAL_SECTION m_sourceLock;  // m_sources, m_sourceType; held across a tick
  std::vector<CVideoDeviceBase*> m_sources;
  int m_sourceType;

  CRITICAL_SECTION m_lock;  // the fields below
  bool m_initialised;
  unsigned long m_uin;
  int m_width;
  int m_height;
  HWND m_notifyWindow;
  std::map<unsigned long, std::unique_ptr<CUserBuffer>> m_buffers;
  std::map<unsigned long, std::unique_ptr<CVideoReceiver>> m_receivers;

  // Caller's thread only (the thread of the first such call, checked in debug builds).
  Ombra::Client::Utility::CThreadChecker m_callerThread;
  std::unique_ptr<CVideoDeviceBase> m_camera;
  std::unique_ptr<CVideoDeviceBase> m_mediaPlayer;
  CAVSetting m_settings;
  char m_deviceNames[kMaxDevices][kDeviceNameBytes];
  int m_deviceCount;
  Ombra::Client::Utility::CScopedHandle m_captureThread;
  DWORD m_captureThreadId;
  Ombra::Client::Utility::CScopedHandle m_idleThread;
  DWORD m_idleThreadId;

  // Capture thread only, after Init.
  CCodecLock m_encoder;
  std::vector<uint8_t> m_framed;
  std::vector<UserEntry> m_sendTargets;  // the users a frame goes to
  volatile LONG m_frameCounter;
};
