/*
 * Runs two Talkcast channels in this process and checks that a picture written on one side arrives
 * on the other. The loopback transporter hands each envelope from one channel straight to the
 * other. Run brackets RunChannels with GDI+ start-up and shutdown. RunChannels sets the
 * transporter factory, makes the channels, feeds frames through a frame writer, and waits for
 * remote pictures. It then compares the two pictures by PSNR and saves them as PNG, and finally
 * releases the channels, detaches the factory and ends the engine, in that order.
 */
#include "hostmodules/main/ChannelDemo.h"

#include <windows.h>
#include <objidl.h>  // IStream and PROPID, which WIN32_LEAN_AND_MEAN leaves out
#include <gdiplus.h>

#include <cstdio>
#include <vector>

#include "hostmodules/main/DemoPicture.h"
#include "hostmodules/main/FrameWriter.h"
#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/ProgramFolder.h"
#include "hostmodules/main/VideoDemo.h"
#include "video/capture/VideoEngine.h"
#include "video/channel/Talkcast.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

using namespace Client::Utility::Talkcast;

constexpr wchar_t kTalkcastModule[] = L"Talkcast.dll";
constexpr char kFactoryExport[] = "CreateAVChanelFactory";
// The channel ids also index the loopback sides as id - 1, so id 1 gets m_sides[0] and id 2 gets
// m_sides[1].
constexpr int kSenderId = 1;
constexpr int kReceiverId = 2;
constexpr int kPicturesToWaitFor = 3;
// The same limit is given separately to the writer's start, the pump and the writer's stop.
constexpr uint32_t kWaitMs = 20000;

using FactoryFunction = IAVChannelFactory* (*)();

// Two transporters whose envelopes arrive at each other's channel at once.
class CLoopbackTransporter final : public ITransporter {
 public:
  void SetEvent(ITransporterEvent* event) override { m_event = event; }
  void Unused() override {}
  // Delivery is synchronous, on the sender's thread. An envelope is dropped without notice while
  // the peer is unconnected or has no event set yet.
  void Send(const uint8_t* data, uint32_t length) override {
    if (m_peer != nullptr && m_peer->m_event != nullptr) m_peer->m_event->OnReceive(data, length);
  }
  void Connect(CLoopbackTransporter* peer) { m_peer = peer; }

 private:
  ITransporterEvent* m_event = nullptr;
  CLoopbackTransporter* m_peer = nullptr;
};

class CLoopbackFactory final : public ITransporterFactory {
 public:
  // Any id other than 1 or 2 gets no transporter. Each valid call connects both sides again, which
  // is harmless when repeated. Both sides are owned by the factory and ReleaseTransporter frees
  // nothing, so the factory must outlive every channel that holds a side.
  ITransporter* CreateTransporter(int channelId) override {
    if (channelId != kSenderId && channelId != kReceiverId) return nullptr;
    m_sides[0].Connect(&m_sides[1]);
    m_sides[1].Connect(&m_sides[0]);
    return &m_sides[channelId - 1];
  }
  void ReleaseTransporter(ITransporter*) override {}

 private:
  CLoopbackTransporter m_sides[2];
};

class CPictureCounter final : public IAVChannelObserver {
 public:
  // The counts only grow; the pump's condition reads received.remote.
  void OnLocalImage(IAVChannel*) override { ++local; }
  void OnRemoteImage(IAVChannel*) override { ++remote; }
  int local = 0;
  int remote = 0;
};

// The 24-bit pixels of a bitmap, top row first; empty when they cannot be read.
std::vector<uint8_t> PixelsOf(Gdiplus::Bitmap* bitmap) {
  std::vector<uint8_t> pixels;
  if (bitmap == nullptr) return pixels;
  Gdiplus::Rect rect(0, 0, static_cast<INT>(bitmap->GetWidth()),
                     static_cast<INT>(bitmap->GetHeight()));
  Gdiplus::BitmapData data;
  // Locking in 24-bit RGB converts whatever format the channel's bitmap has, so both pictures
  // compared later have the same layout.
  if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) !=
      Gdiplus::Ok)
    return pixels;
  // Only width * 3 bytes are taken per row, which leaves out any stride padding. For a
  // 5-pixel-wide picture, 15 bytes per row are copied.
  const size_t row = static_cast<size_t>(rect.Width) * 3;
  for (INT y = 0; y < rect.Height; ++y) {
    // Rows are stepped from Scan0 by Stride, so the result comes out top row first whatever the
    // stride's sign.
    const uint8_t* line =
        static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    pixels.insert(pixels.end(), line, line + row);
  }
  bitmap->UnlockBits(&data);
  return pixels;
}

}  // namespace

// GDI+ is shut down even when RunChannels fails, because its result is kept and returned
// afterwards.
bool CChannelDemo::Run() {
  // The host starts GDI+ before it makes a channel and stops it after the last one is gone.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    Say(L"channel: GDI+ did not start");
    return false;
  }
  const bool shown = RunChannels();
  Gdiplus::GdiplusShutdown(token);
  return shown;
}

bool CChannelDemo::RunChannels() {
  HMODULE module = LoadLibraryW(ProgramPath(kTalkcastModule).c_str());
  auto create = FindExport<FactoryFunction>(module, kFactoryExport);
  IAVChannelFactory* factory = create != nullptr ? create() : nullptr;
  // A module that does not load or lacks the export also ends here, with the part failed.
  if (factory == nullptr) {
    Say(L"channel: Talkcast.dll or its factory missing in the program folder");
    return false;
  }
  // The loopback factory lives on this stack, so it is detached from the Talkcast factory before
  // RunChannels returns.
  CLoopbackFactory transporters;
  factory->SetTransporterFactory(&transporters);
  IAVChannel* sender = factory->CreateChannel(kSenderId);
  IAVChannel* receiver = factory->CreateChannel(kReceiverId);
  bool shown = false;
  if (sender != nullptr && receiver != nullptr) {
    CPictureCounter sent;
    CPictureCounter received;
    sender->AddObserver(&sent);
    receiver->AddObserver(&received);
    Say(L"channel: channels 1 and 2 cross-wired; frames from the frame writer's shared memory");
    // No camera here: the engine's shared-memory source gives the local frames.
    GetVideoEngine().StartMediaPlayer(1);
    CFrameWriter writer(m_output, L"channel");
    // When the writer does not start, the pump is skipped but Stop and the switch back to source 0
    // still run.
    shown = writer.Start(kWaitMs) &&
            PumpUntil([&] { return received.remote >= kPicturesToWaitFor; }, kWaitMs);
    writer.Stop(kWaitMs);
    GetVideoEngine().StartMediaPlayer(0);
    Say(L"channel: " + std::to_wstring(sent.local) + L" local pictures, " +
        std::to_wstring(received.remote) + L" remote pictures");
    if (shown) {
      const std::vector<uint8_t> written = PixelsOf(sender->GetLocalImage());
      const std::vector<uint8_t> remote = PixelsOf(receiver->GetRemoteImage());
      const double psnr = FramePsnr(written, remote);
      // The second picture is saved only if the first one was; both must succeed.
      const bool saved = SavePng(sender->GetLocalImage(), ProgramPath(kChannelWrittenPng)) &&
                         SavePng(receiver->GetRemoteImage(), ProgramPath(kChannelRemotePng));
      wchar_t text[160];
      swprintf(text, 160, L"channel: remote picture PSNR %.1f dB against the written one", psnr);
      Say(text);
      Say(saved
              ? std::wstring(L"channel: saved ") + kChannelWrittenPng + L" and " + kChannelRemotePng
              : std::wstring(L"channel: the pictures could not be saved"));
      // Arrival alone is not enough. A picture at 28.4 dB fails against the 30 dB minimum, and so
      // does one that was not saved.
      shown = psnr >= kChannelMinimumPsnr && saved;
    }
    // The observers are locals of this block, so they are removed before the block ends and before
    // the channels are released.
    sender->RemoveObserver(&sent);
    receiver->RemoveObserver(&received);
  } else {
    Say(L"channel: a channel could not be made");
  }
  // Each channel is released only if it was made, and before the transporter factory is detached.
  if (sender != nullptr) factory->ReleaseChannel(sender);
  if (receiver != nullptr) factory->ReleaseChannel(receiver);
  factory->SetTransporterFactory(nullptr);
  // The host is done with video: the engine that the channels' camera provider started goes,
  // so that a later part starts it afresh. Talkcast.dll stays loaded: its factory lives
  // until the process ends.
  GetVideoEngine().Terminate();
  return shown;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
