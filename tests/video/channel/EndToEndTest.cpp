// The whole path in one process, as a host uses it: a frame-writer process feeds the engine's
// shared-memory source, the engine writes user 0's frame buffer, the camera provider hands
// the frames to channel 1, whose envelopes reach channel 2 through a loopback transporter.
#include <gtest/gtest.h>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/channel/ChannelTestSupport.h"
#include "tests/support/MessagePump.h"
#include "video/capture/VideoEngine.h"

using ChannelTest::BitmapPixels;
using ChannelTest::GdiplusSession;
using ChannelTest::RecordingObserver;
using ChannelTest::RecordingTransporter;
using ChannelTest::RecordingTransporterFactory;
namespace EndToEndTestCases {
using namespace Ombra::Client::Utility::Talkcast;

TEST(ChannelEndToEnd, FramesFromTheWriterBecomeThePeersPicture) {
  GdiplusSession gdiplus;
  ASSERT_TRUE(gdiplus.Ok());
  IAVChannelFactory* factory = CreateAVChanelFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(CreateAVChanelFactory(), factory);

  RecordingTransporterFactory transporters;
  RecordingTransporter* byId[2] = {nullptr, nullptr};
  transporters.onCreate = [&](int id, RecordingTransporter& t) { byId[id - 1] = &t; };
  factory->SetTransporterFactory(&transporters);
  IAVChannel* sender = factory->CreateChannel(1);
  IAVChannel* receiver = factory->CreateChannel(2);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(receiver, nullptr);
  byId[0]->peer = byId[1];
  byId[1]->peer = byId[0];
  RecordingObserver senderObserver;
  RecordingObserver receiverObserver;
  sender->AddObserver(&senderObserver);
  receiver->AddObserver(&receiverObserver);

  // No camera here: the shared-memory source is the engine's frame source. The writer writes
  // until the peer has its pictures, however slowly this thread takes them; it stands still
  // first while the writer writes more frames than a writer of a fixed count would.
  GetVideoEngine().StartMediaPlayer(1);
  const std::wstring stopName = L"ChannelEndToEndStop-" + std::to_wstring(GetCurrentProcessId());
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
  ASSERT_NE(stop, nullptr);
  HANDLE writer = CaptureTest::StartPeer(L"stream " + stopName + L" still");
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(CaptureTest::StandStillWhileWriting(writer, 40));
  const bool shown =
      Ombra::TestSupport::PumpUntil([&] { return receiverObserver.remote >= 3; }, 20000);
  SetEvent(stop);
  EXPECT_EQ(CaptureTest::WaitPeer(writer), 0);
  CloseHandle(stop);
  GetVideoEngine().StartMediaPlayer(0);
  ASSERT_TRUE(shown) << "local " << senderObserver.local << ", remote " << receiverObserver.remote;

  const std::vector<uint8_t> written = CaptureTest::Picture(0);
  EXPECT_EQ(BitmapPixels(sender->GetLocalImage()), written);
  const std::vector<uint8_t> remote = BitmapPixels(receiver->GetRemoteImage());
  ASSERT_EQ(remote.size(), written.size());
  const double psnr = CaptureTest::Psnr(remote.data(), written.data(), written.size());
  EXPECT_GT(psnr, 30.0);
  std::printf("remote picture PSNR %.1f dB\n", psnr);

  factory->ReleaseChannel(sender);
  factory->ReleaseChannel(receiver);
  EXPECT_EQ(transporters.released.size(), 2u);
}

}  // namespace EndToEndTestCases
