// CLegacyVideoProvider: the one source of local camera frames for every channel. It drives
// the capture engine as user 0 (camera on with the first consumer, off with the last) and,
// while the camera runs, polls user 0's shared frame buffer every 100 ms on a window timer
// of the factory's thread, handing each new frame to every consumer. Owned by the channel
// factory as a member; lives until the process ends; never terminates the engine. Header
// and pixels handed to consumers stay the provider's and change with the next frame.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "utility/ListenerRegistry.h"
#include "utility/MessageWindow.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoExportTransport.h"
#include "video/channel/VideoInterfaces.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

constexpr UINT kFrameTimerId = 1341;
constexpr UINT kFrameTimerPeriodMs = 100;
// The capture engine's user and frame-buffer prefix of the local picture.
constexpr unsigned long kLocalUserId = 0;
constexpr char kFrameBufferPrefix[] = "QMZ";
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr DWORD kFrameBytes = kFrameWidth * kFrameHeight * 3;
// Longest wait for the frame buffer's lock on a tick, ms; a tick that does not get it
// leaves the frame for the next tick.
constexpr unsigned long kFrameLockWaitMs = 10;

class CLegacyVideoProvider : public IVideoDataProvider,
                             public IMessageWindowCallback,
                             public CVideoExportTransport {
 public:
  CLegacyVideoProvider();
  ~CLegacyVideoProvider();
  CLegacyVideoProvider(const CLegacyVideoProvider&) = delete;
  CLegacyVideoProvider& operator=(const CLegacyVideoProvider&) = delete;

  // Starts the engine as user 0, opens its frame buffer and the timer window. Always true.
  bool Startup();

  void AddConsumer(IVideoDataConsumer* consumer) override;
  void RemoveConsumer(IVideoDataConsumer* consumer) override;
  BITMAPINFO* GetBitmapInfo() override { return &m_header; }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // Never installed as the engine's transport.
  int SendData(unsigned long userId, char* data, int length) override;

  bool IsCapturing() const { return m_capturing; }
  HWND Window() const { return m_window.GetHandle(); }

 private:
  void OnFrameTimer();

  BITMAPINFO m_header;                  // 44 bytes
  std::vector<unsigned char> m_pixels;  // kFrameBytes after start-up
  bool m_started = false;
  bool m_capturing = false;
  CVideoEngine m_engine;
  std::unique_ptr<CUserBuffer> m_frameBuffer;  // user 0's frame buffer, from start-up on
  CMessageWindow m_window;
  TListenerRegistry<IVideoDataConsumer> m_consumers;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
