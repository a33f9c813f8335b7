// CVideoDeviceMediaPlayer: the shared-memory frame source (type 2). Start opens the reader
// of "VIDEOSHAREMEM" and starts a polling thread that every kPollMs copies a waiting frame
// into the source's frame buffer. Made, started, stopped and destroyed by the device manager
// on the caller's thread; Stop joins the polling thread.
#pragma once

#include <windows.h>

#include <memory>

#include "utility/ScopedHandle.h"
#include "video/capture/VideoDeviceBase.h"
#include "video/capture/VideoShareMem.h"

class CVideoDeviceMediaPlayer : public CVideoDeviceBase {
 public:
  static constexpr UINT kPollMs = 56;

  CVideoDeviceMediaPlayer(CVideoDeviceMgr* manager, int width, int height);
  ~CVideoDeviceMediaPlayer() override;

  int Start() override;
  int Stop() override;
  // One poll, as the polling thread runs it.
  void Poll();

 private:
  static unsigned __stdcall ThreadProcedure(void* context);
  void Run();

  std::unique_ptr<CVideoShareMem> m_reader;
  Ombra::Client::Utility::CScopedHandle m_thread;
  DWORD m_threadId = 0;
  Ombra::Client::Utility::CScopedHandle m_queueReady;
};
