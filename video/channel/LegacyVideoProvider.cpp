/*
 * Turns the capture engine's shared frame buffer for user 0 into frames for consumers. Startup
 * brings up the engine, the buffer and a message window. AddConsumer and RemoveConsumer switch
 * camera capture and the window timer together, on with the first consumer and off after the last.
 * Each timer tick reaches OnFrameTimer through OnMessage, which copies a checked frame under the
 * buffer's lock into the provider's own header and pixels and fires every consumer with them.
 * Startup must run before a consumer is added, since the timer is set on the window it creates.
 */
#include "video/channel/LegacyVideoProvider.h"

#include <cstring>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

namespace {

constexpr WORD kBitsPerPixel = 24;

// The frame buffer is shared memory that any process may write: its header is taken only
// when it describes exactly the pixels copied, since the bitmaps made from it read that much.
bool IsFrameHeader(const BITMAPINFOHEADER& header) {
  // Either sign of height is accepted, so both bottom-up and top-down bitmaps pass; in both cases
  // the image is exactly kFrameBytes, 320 x 240 x 3 = 230400 bytes.
  return header.biWidth == kFrameWidth &&
         (header.biHeight == kFrameHeight || header.biHeight == -kFrameHeight) &&
         header.biPlanes == 1 && header.biBitCount == kBitsPerPixel &&
         header.biCompression == BI_RGB && header.biSizeImage == kFrameBytes;
}

}  // namespace

CLegacyVideoProvider::CLegacyVideoProvider() { std::memset(&m_header, 0, sizeof(m_header)); }

CLegacyVideoProvider::~CLegacyVideoProvider() {
  // Stops in the same order as RemoveConsumer: the timer first, then the engine's capture.
  if (m_capturing) {
    KillTimer(m_window.GetHandle(), kFrameTimerId);
    m_engine.StartVideoCapture(0);
    m_capturing = false;
  }
  m_window.Destroy(true);
}

bool CLegacyVideoProvider::Startup() {
  m_engine.Init(kLocalUserId, kFrameWidth, kFrameHeight, nullptr, "");
  m_engine.AddUser(kLocalUserId);
  m_frameBuffer.reset(new CUserBuffer(kLocalUserId, kFrameWidth, kFrameHeight, kFrameBufferPrefix));
  m_window.Create(this);
  std::memset(&m_header, 0, sizeof(m_header));
  m_header.bmiHeader.biSize = sizeof(BITMAPINFO);
  m_header.bmiHeader.biWidth = kFrameWidth;
  m_header.bmiHeader.biHeight = kFrameHeight;
  m_header.bmiHeader.biPlanes = 1;
  m_header.bmiHeader.biBitCount = kBitsPerPixel;
  m_header.bmiHeader.biSizeImage = kFrameBytes;
  // Sized once here and never resized, since OnFrameTimer copies exactly this many bytes; until a
  // frame is accepted, consumers get all zeros.
  m_pixels.assign(kFrameBytes, 0);
  m_started = true;
  return true;
}

void CLegacyVideoProvider::AddConsumer(IVideoDataConsumer* consumer) {
  m_consumers.Add(consumer);
  if (!m_capturing && m_consumers.Count() > 0) {
    m_engine.StartVideoCapture(1);
    SetTimer(m_window.GetHandle(), kFrameTimerId, kFrameTimerPeriodMs, nullptr);
    m_capturing = true;
  }
}

void CLegacyVideoProvider::RemoveConsumer(IVideoDataConsumer* consumer) {
  m_consumers.Remove(consumer);
  if (m_capturing && m_consumers.Count() == 0) {
    KillTimer(m_window.GetHandle(), kFrameTimerId);
    m_engine.StartVideoCapture(0);
    m_capturing = false;
  }
}

LRESULT CLegacyVideoProvider::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Only WM_TIMER is handled here; every other message is reported unhandled.
  if (message != WM_TIMER) {
    handled = false;
    return 0;
  }
  OnFrameTimer();
  return 0;
}

int CLegacyVideoProvider::SendData(unsigned long userId, char* data, int length) { return 0; }

void CLegacyVideoProvider::OnFrameTimer() {
  // IsUpdate means a new frame is waiting; the flag is cleared below once the frame has been read.
  if (!m_started || !m_frameBuffer || !m_frameBuffer->IsUpdate()) return;
  // The engine's capture thread writes under the same lock: never read without it.
  if (!m_frameBuffer->Lock(kFrameLockWaitMs)) return;
  const BITMAPINFO* header = m_frameBuffer->GetBmpInfoPtr();
  const void* pixels = m_frameBuffer->GetBufferPtr();
  if (header != nullptr && pixels != nullptr && IsFrameHeader(header->bmiHeader) &&
      m_frameBuffer->GetPixelBytes() >= m_pixels.size()) {
    std::memcpy(&m_header, header, sizeof(m_header));
    std::memcpy(m_pixels.data(), pixels, m_pixels.size());
  }
  // The flag is cleared even when the header was rejected, so a bad frame is not re-read on every
  // tick; consumers then get the last accepted frame again.
  m_frameBuffer->SetbUpdate(0);
  m_frameBuffer->Unlock(0);
  // Fired after Unlock, so the work consumers do on a frame never holds the engine's capture
  // thread off the buffer.
  m_consumers.Fire(&IVideoDataConsumer::OnVideoData, static_cast<const BITMAPINFO*>(&m_header),
                   static_cast<const void*>(m_pixels.data()));
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
