// CVideoDeviceMgr: the process-wide engine behind CVideoEngine, in three parts by job: this
// class keeps the frame sources and the capture tick (the source list, the current source
// type, the camera and the shared-memory source, the encoder, the capture thread with its
// 1000 / 7 ms tick and the idle thread); CVideoUsers the users, their frame buffers and
// receivers and the transport; CVideoDeviceSettings the capture devices and the settings.
// Made by the first facade call, destroyed by Terminate. Threads: facade operations on the
// caller's thread (checked with the thread checks where the part is that thread's only), the
// tick on the capture thread, ReciveData on any. Locks, in the order of LockOrder.h and never
// while waiting for a thread: the source list (held across a tick) -> the source's frame
// lock -> "MutexLock" -> "UserBuffer" -> the users' lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/ScopedHandle.h"
#include "utility/ThreadChecker.h"
#include "video/capture/CodecLock.h"
#include "video/capture/VideoDeviceSettings.h"
#include "video/capture/VideoUsers.h"

class CVideoDeviceBase;
class CVideoExportTransport;

class CVideoDeviceMgr {
 public:
  static constexpr UINT kReceiveMessage = 1224;
  static constexpr UINT kIdleSwitchMessage = 1225;
  static constexpr UINT kCaptureSwitchMessage = 1226;
  static constexpr int kFrameRate = 7;  // capture tick: 1000 / 7 = 142 ms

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
  int VideoDevSetting() const { return m_devices.VideoDev(); }
  int DeviceCount() const { return m_devices.Count(); }
  bool TracesOn() const { return m_devices.TracesOn(); }

  // One capture tick, as the capture thread runs it.
  void CaptureTick();
  // Observers for tests.
  uint32_t FrameCounter() const { return static_cast<uint32_t>(m_frameCounter); }
  int CurrentSourceType();
  size_t ThreadCount();
  uint32_t DroppedDatagrams(unsigned long uin);

 private:
  CVideoDeviceMgr();
  ~CVideoDeviceMgr();
  void StartThreads();
  void StopThreads();
  void UpdateCaptureTimer();
  // Makes source the one of its kind held in slot and the current source, and starts it.
  void StartSource(std::unique_ptr<CVideoDeviceBase>& slot, CVideoDeviceBase* source);
  // The caller holds the source list and "MutexLock".
  void EncodeAndSend(const uint8_t* frame);
  static unsigned __stdcall CaptureThreadProcedure(void* context);
  static unsigned __stdcall IdleThreadProcedure(void* context);
  void RunCaptureThread();

  CVideoUsers m_users;
  CVideoDeviceSettings m_devices;

  CRITICAL_SECTION m_sourceLock;  // m_sources, m_sourceType; held across a tick
  std::vector<CVideoDeviceBase*> m_sources;
  int m_sourceType;

  // Caller's thread only (the thread of the first such call; utility/ThreadChecker.h).
  Ombra::Client::Utility::CThreadChecker m_callerThread;
  std::unique_ptr<CVideoDeviceBase> m_camera;
  std::unique_ptr<CVideoDeviceBase> m_mediaPlayer;
  Ombra::Client::Utility::CScopedHandle m_captureThread;
  DWORD m_captureThreadId;
  Ombra::Client::Utility::CScopedHandle m_idleThread;
  DWORD m_idleThreadId;

  // Under the source list lock (the capture thread's tick, or a test's), after Init.
  CCodecLock m_encoder;
  std::vector<uint8_t> m_framed;
  volatile LONG m_frameCounter;
};
