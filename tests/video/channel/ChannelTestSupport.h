// Recording stand-ins of the host's transporter factory, transporters and observers, test
// frames and PSNR, for the channel tests and the end-to-end test. One test thread.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "video/channel/Talkcast.h"

namespace ChannelTest {

using namespace Ombra::Client::Utility::Talkcast;

// Starts GDI+ for one test, as the host does before it creates a channel.
class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    m_ok = Gdiplus::GdiplusStartup(&m_token, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiplusSession() {
    if (m_ok) Gdiplus::GdiplusShutdown(m_token);
  }
  bool Ok() const { return m_ok; }

 private:
  ULONG_PTR m_token = 0;
  bool m_ok = false;
};

class RecordingTransporter : public ITransporter {
 public:
  void SetEvent(ITransporterEvent* event) override {
    m_event = event;
    events.push_back(event);
  }
  void Unused() override {}
  void Send(const uint8_t* data, uint32_t length) override {
    sent.emplace_back(data, data + length);
    if (peer != nullptr && peer->m_event != nullptr) peer->m_event->OnReceive(data, length);
  }
  ITransporterEvent* Event() const { return m_event; }

  std::vector<ITransporterEvent*> events;  // every SetEvent, in order
  std::vector<std::vector<uint8_t>> sent;
  RecordingTransporter* peer = nullptr;  // loopback: what is sent arrives there

 private:
  ITransporterEvent* m_event = nullptr;
};

class RecordingTransporterFactory : public ITransporterFactory {
 public:
  ITransporter* CreateTransporter(int channelId) override {
    created.push_back(channelId);
    if (refuse) return nullptr;
    transporters.push_back(std::make_unique<RecordingTransporter>());
    if (onCreate) onCreate(channelId, *transporters.back());
    return transporters.back().get();
  }
  void ReleaseTransporter(ITransporter* transporter) override {
    released.push_back(transporter);
    // What a host checks: the channel let go of the transporter's event first.
    if (transporter != nullptr) {
      eventsAtRelease.push_back(static_cast<RecordingTransporter*>(transporter)->Event());
    }
  }

  bool refuse = false;
  std::function<void(int, RecordingTransporter&)> onCreate;
  std::vector<int> created;
  std::vector<ITransporter*> released;
  std::vector<ITransporterEvent*> eventsAtRelease;
  std::vector<std::unique_ptr<RecordingTransporter>> transporters;
};

class RecordingObserver : public IAVChannelObserver {
 public:
  void OnLocalImage(IAVChannel* channel) override {
    ++local;
    if (onLocal) onLocal(channel);
  }
  void OnRemoteImage(IAVChannel* channel) override {
    ++remote;
    if (onRemote) onRemote(channel);
  }
  int local = 0;
  int remote = 0;
  std::function<void(IAVChannel*)> onLocal;
  std::function<void(IAVChannel*)> onRemote;
};

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kFrameBytes = kWidth * kHeight * 3;

inline BITMAPINFO FrameHeader() {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = kWidth;
  header.bmiHeader.biHeight = kHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biSizeImage = kFrameBytes;
  return header;
}

// A smooth picture that moves with n: what a camera gives, and what XviD codes well.
inline std::vector<uint8_t> MovingFrame(int n) {
  std::vector<uint8_t> pixels(kFrameBytes);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>((x + 2 * n) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 2 + n) & 0xFF);
      p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + n) / 20.0) * std::cos(y / 25.0));
    }
  }
  return pixels;
}

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t size) {
  double sum = 0;
  for (size_t i = 0; i < size; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(size) / sum);
}

// The pixels of a 24-bit GDI+ bitmap in DIB row order (bottom-up, BGR), as it was made.
inline std::vector<uint8_t> BitmapPixels(Gdiplus::Bitmap* bitmap) {
  std::vector<uint8_t> pixels;
  if (bitmap == nullptr) return pixels;
  const UINT width = bitmap->GetWidth();
  const UINT height = bitmap->GetHeight();
  Gdiplus::Rect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) !=
      Gdiplus::Ok) {
    return pixels;
  }
  pixels.resize(static_cast<size_t>(width) * height * 3);
  for (UINT row = 0; row < height; ++row) {
    const uint8_t* source =
        static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(row) * data.Stride;
    // GDI+ rows run top-down; the DIB's bottom-up.
    std::copy(source, source + width * 3,
              pixels.begin() + static_cast<size_t>(height - 1 - row) * width * 3);
  }
  bitmap->UnlockBits(&data);
  return pixels;
}

}  // namespace ChannelTest
