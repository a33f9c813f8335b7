/*
 * Tests the channel factory, its channels and the camera provider, driving them through their
 * event entries with recording transporters, observers and decoders. The factory shares one
 * reference-counted channel per id. For every id but 0 it asks the current transporter factory for
 * a transporter, and on the last release it hands that transporter back to the same factory after
 * the channel has cleared its event. The provider captures while channels hold it. Channels send
 * local frames as envelopes of pieces, pass well-formed incoming envelopes to the decoder, keep
 * their own copy of remote pictures, and outlive a release made inside their own notification.
 * Every call must come from the thread that made the factory.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "tests/video/channel/ChannelTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "tests/video/channel/WireBuilder.h"
#include "tests/video/capture/VolBuilder.h"
#include "video/channel/AVChannel.h"
#include "tests/support/MessagePump.h"
#include "video/capture/UserBuffer.h"
#include "video/channel/AVChannelFactory.h"
#include "video/channel/LegacyVideoProvider.h"
#include "video/channel/VideoWire.h"
#include "video/channel/XvidCodec.h"

namespace ChannelTestCases {
using namespace ChannelTest;

namespace {

// Each test starts with a GDI+ session and a factory that has already started. Tests that want
// transporters call SetTransporterFactory themselves, with transporters recording what is created
// and released.
class ChannelFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_gdiplus.Ok());
    ASSERT_TRUE(factory.Startup());
  }
  // The factory hands out IAVChannel; the cast lets the tests call the channel's event entries,
  // such as OnVideoData, OnReceive and OnEncoded, directly.
  static CAVChannel* Channel(IAVChannel* channel) { return static_cast<CAVChannel*>(channel); }

  GdiplusSession m_gdiplus;
  CAVChannelFactory factory;
  RecordingTransporterFactory transporters;
};

// Stands in for the video decoder and keeps a copy of each piece the channel passes on through
// OnPiece.
struct RecordingDecoder : IVideoDecoder {
  void AddListener(IVideoDecoderEvent*) override {}
  void RemoveListener(IVideoDecoderEvent*) override {}
  void OnPiece(const uint8_t* piece, uint32_t length) override {
    pieces.emplace_back(piece, piece + length);
  }
  std::vector<std::vector<uint8_t>> pieces;
};

}  // namespace

TEST_F(ChannelFactoryTest, RefusesIdMinusOneAndChannelsWithoutATransporterFactory) {
  // With no transporter factory set, no channel is made for an id that needs a transporter.
  EXPECT_EQ(factory.CreateChannel(5), nullptr);
  factory.SetTransporterFactory(&transporters);
  // Id -1 is refused before any transporter is asked for.
  EXPECT_EQ(factory.CreateChannel(-1), nullptr);
  EXPECT_TRUE(transporters.created.empty());
  // When the transporter factory refuses, creation fails. The id keeps no reference, there is no
  // transporter to release, and capture does not start.
  transporters.refuse = true;
  EXPECT_EQ(factory.CreateChannel(5), nullptr);
  EXPECT_EQ(transporters.created, std::vector<int>{5});
  EXPECT_TRUE(transporters.released.empty());
  EXPECT_EQ(factory.ReferenceCount(5), 0);
  EXPECT_FALSE(factory.Provider().IsCapturing());
  // Negative ids other than -1 are ids.
  transporters.refuse = false;
  IAVChannel* negative = factory.CreateChannel(-7);
  ASSERT_NE(negative, nullptr);
  factory.ReleaseChannel(negative);
}

// Creating the same id twice returns the same channel and asks for only one transporter; the
// channel goes only when both references are released.
TEST_F(ChannelFactoryTest, SameIdSharesOneChannelUntilTheLastRelease) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* first = factory.CreateChannel(5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(factory.CreateChannel(5), first);
  EXPECT_EQ(transporters.created, std::vector<int>{5});
  EXPECT_EQ(factory.ReferenceCount(5), 2);
  RecordingTransporter* transporter = transporters.transporters[0].get();
  // The channel made itself the transporter's event when it was created.
  EXPECT_EQ(transporter->Event(), static_cast<ITransporterEvent*>(Channel(first)));
  EXPECT_TRUE(factory.Provider().IsCapturing());

  factory.ReleaseChannel(first);
  EXPECT_EQ(factory.ReferenceCount(5), 1);
  EXPECT_TRUE(transporters.released.empty());
  // The second release drops the count to zero, and only then does the transporter go back.
  factory.ReleaseChannel(first);
  EXPECT_EQ(factory.ReferenceCount(5), 0);
  ASSERT_EQ(transporters.released, std::vector<ITransporter*>{transporter});
  // The channel cleared the transporter's event before the transporter went back.
  EXPECT_EQ(transporters.eventsAtRelease, std::vector<ITransporterEvent*>{nullptr});
  EXPECT_FALSE(factory.Provider().IsCapturing());
  // A pointer that is no longer (or never was) a channel is ignored.
  factory.ReleaseChannel(first);
  RecordingObserver notAChannel;
  factory.ReleaseChannel(reinterpret_cast<IAVChannel*>(&notAChannel));
  factory.ReleaseChannel(nullptr);
  EXPECT_EQ(transporters.released.size(), 1u);
}

TEST_F(ChannelFactoryTest, LocalChannelHasNoTransporter) {
  factory.SetTransporterFactory(&transporters);
  // Id 0 is the local channel: no transporter is asked for.
  IAVChannel* local = factory.CreateChannel(0);
  ASSERT_NE(local, nullptr);
  EXPECT_TRUE(transporters.created.empty());
  RecordingObserver observer;
  local->AddObserver(&observer);
  const BITMAPINFO header = FrameHeader();
  const std::vector<uint8_t> frame = MovingFrame(1);
  // A local frame still reaches observers and becomes the local image at the frame's 320 width.
  Channel(local)->OnVideoData(&header, frame.data());
  EXPECT_EQ(observer.local, 1);
  ASSERT_NE(local->GetLocalImage(), nullptr);
  EXPECT_EQ(local->GetLocalImage()->GetWidth(), 320u);
  factory.ReleaseChannel(local);
  // Releasing the local channel still reports to the transporter factory, with nullptr as its
  // transporter.
  EXPECT_EQ(transporters.released, std::vector<ITransporter*>{nullptr});
}

// Each transporter goes back to the factory that made it, even after that factory has been
// replaced or cleared. The ones for 5 and 6 return to transporters, and the one for 7 returns to
// later.
TEST_F(ChannelFactoryTest, TransportersGoBackToTheFactoryThatMadeThem) {
  RecordingTransporterFactory later;
  factory.SetTransporterFactory(&transporters);
  IAVChannel* five = factory.CreateChannel(5);
  IAVChannel* six = factory.CreateChannel(6);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(six, nullptr);
  factory.SetTransporterFactory(&later);
  IAVChannel* seven = factory.CreateChannel(7);
  ASSERT_NE(seven, nullptr);
  factory.ReleaseChannel(five);
  factory.ReleaseChannel(seven);
  factory.SetTransporterFactory(nullptr);
  factory.ReleaseChannel(six);
  EXPECT_EQ(transporters.released,
            (std::vector<ITransporter*>{transporters.transporters[0].get(),
                                        transporters.transporters[1].get()}));
  EXPECT_EQ(later.released, std::vector<ITransporter*>{later.transporters[0].get()});
}

TEST_F(ChannelFactoryTest, OutgoingPieceLeavesAsOneEnvelope) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(5);
  ASSERT_NE(channel, nullptr);
  const std::vector<uint8_t> piece(300, 0x77);
  Channel(channel)->OnEncoded(piece.data(), 300);
  // Null data and zero length are dropped, so only the first call sends anything.
  Channel(channel)->OnEncoded(nullptr, 300);
  Channel(channel)->OnEncoded(piece.data(), 0);
  const auto& sent = transporters.transporters[0]->sent;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], VideoEnvelope(piece));
  // The envelope's leading bytes are compared as raw bytes, so the layout on the wire is fixed
  // independently of what VideoEnvelope builds.
  const uint8_t opening[] = {0x2D, 0x56, 0x45, 0x41, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0x01, 0x2C};
  EXPECT_EQ(0, memcmp(sent[0].data(), opening, sizeof(opening)));
  factory.ReleaseChannel(channel);
}

TEST_F(ChannelFactoryTest, LocalFrameIsShownEncodedAndSent) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(5);
  ASSERT_NE(channel, nullptr);
  RecordingObserver observer;
  channel->AddObserver(&observer);
  const BITMAPINFO header = FrameHeader();
  // A frame with no header or no pixels produces no notification and no local image update.
  Channel(channel)->OnVideoData(nullptr, nullptr);
  Channel(channel)->OnVideoData(&header, nullptr);
  EXPECT_EQ(observer.local, 0);
  const std::vector<uint8_t> frame = MovingFrame(3);
  Channel(channel)->OnVideoData(&header, frame.data());
  EXPECT_EQ(observer.local, 1);
  // The local image holds exactly the frame's pixels.
  EXPECT_EQ(BitmapPixels(channel->GetLocalImage()), frame);
  const auto& sent = transporters.transporters[0]->sent;
  ASSERT_FALSE(sent.empty());
  // Every envelope holds one piece of frame 1, a key frame.
  for (const auto& envelope : sent) {
    EnvelopeHeader header{};
    const uint8_t* payload = nullptr;
    ASSERT_TRUE(ReadEnvelope(envelope.data(), envelope.size(), header, payload));
    PieceHeader piece{};
    const uint8_t* data = nullptr;
    ASSERT_TRUE(ReadPiece(payload, header.payloadLength, piece, data));
    EXPECT_EQ(piece.frameNumber, 1u);
    EXPECT_EQ(piece.keyFlag, kPieceKeyFrame);
    // Every envelope states a piece count equal to the number of envelopes sent, so the one frame
    // went out whole and nothing else was sent.
    EXPECT_EQ(piece.pieceCount, sent.size());
  }
  factory.ReleaseChannel(channel);
}

TEST(Channel, OnlyWellFormedVideoEnvelopesReachTheDecoder) {
  CAVChannel channel;
  RecordingDecoder decoder;
  channel.SetVideoDecoder(&decoder);
  const std::vector<uint8_t> payload(40, 0x31);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool delivered;
  } cases[] = {
      {"video", VideoEnvelope(payload), true},
      {"trailing bytes",
       [&] {
         auto b = VideoEnvelope(payload);
         b.insert(b.end(), 5, 0xEE);
         return b;
       }(),
       true},
      {"magic", BuildEnvelope(0x2D564542, 2, 40, payload), false},
      {"type 1", BuildEnvelope(0x2D564541, 1, 40, payload), false},
      {"payload length 0", BuildEnvelope(0x2D564541, 2, 0, payload), false},
      {"payload longer than what follows", BuildEnvelope(0x2D564541, 2, 41, payload), false},
      {"shorter than a header",
       [&] {
         auto b = VideoEnvelope(payload);
         b.resize(15);
         return b;
       }(),
       false},
  };
  for (const auto& c : cases) {
    decoder.pieces.clear();
    // Each case's bytes end right at a no-access page, so any read past the received length would
    // fault.
    Ombra::TestSupport::CGuardedMemory guarded(c.bytes);
    channel.OnReceive(guarded.Data(), static_cast<uint32_t>(guarded.Size()));
    ASSERT_EQ(decoder.pieces.size(), c.delivered ? 1u : 0u) << c.name;
    if (c.delivered) {
      EXPECT_EQ(decoder.pieces[0], payload) << c.name;
    }
  }
  // Null data with a nonzero length is ignored.
  channel.OnReceive(nullptr, 20);
  EXPECT_TRUE(decoder.pieces.empty());
  channel.SetVideoDecoder(nullptr);
}

TEST(Channel, ObserverRemovedDuringANotificationIsNotCalledAgain) {
  GdiplusSession gdiplus;
  ASSERT_TRUE(gdiplus.Ok());
  CAVChannel channel;
  RecordingObserver first;
  RecordingObserver second;
  // During its own notification first removes both observers. second, which would be notified
  // after it, is never called, and the second frame reaches nobody.
  first.onLocal = [&](IAVChannel* c) {
    c->RemoveObserver(&second);
    c->RemoveObserver(&first);
  };
  channel.AddObserver(&first);
  channel.AddObserver(&second);
  const BITMAPINFO header = FrameHeader();
  const std::vector<uint8_t> frame = MovingFrame(0);
  channel.OnVideoData(&header, frame.data());
  channel.OnVideoData(&header, frame.data());
  EXPECT_EQ(first.local, 1);
  EXPECT_EQ(second.local, 0);
}

TEST(Channel, RemotePictureKeepsItsOwnPixelsAndLeaksNoneOfThem) {
  GdiplusSession gdiplus;
  ASSERT_TRUE(gdiplus.Ok());
  CAVChannel channel;
  RecordingObserver observer;
  channel.AddObserver(&observer);
  const BITMAPINFO header = FrameHeader();
  std::vector<uint8_t> decoded = MovingFrame(5);
  const std::vector<uint8_t> expected = decoded;
  // The decoder's pixels are handed to the channel, which is expected to keep its own copy.
  channel.OnDecoded(&header, decoded.data());
  // The decoder reuses its buffer at once; the picture must not change with it.
  std::fill(decoded.begin(), decoded.end(), 0);
  EXPECT_EQ(observer.remote, 1);
  EXPECT_EQ(BitmapPixels(channel.GetRemoteImage()), expected);

  PROCESS_MEMORY_COUNTERS_EX before{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&before),
                       sizeof(before));
  // 400 more decoded frames replace the remote picture each time. The 20 MB allowance below sits
  // well under the 92 MB that keeping every frame would take.
  for (int n = 0; n < 400; ++n) channel.OnDecoded(&header, expected.data());
  PROCESS_MEMORY_COUNTERS_EX after{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&after),
                       sizeof(after));
  // 400 frames of 230400 bytes would be 92 MB kept. (Wine reports PrivateUsage as 0; the
  // committed page-file bytes are the same figure on Windows.)
  EXPECT_LT(after.PagefileUsage, before.PagefileUsage + 20u * 1024u * 1024u);
  // One notification for the first frame plus one for each of the 400.
  EXPECT_EQ(observer.remote, 401);
}

namespace {

// One key frame of the channels' own 320x240 stream, as a peer's encoder makes it.
std::vector<uint8_t> OwnKeyFrame() {
  // Returns empty if Init fails, if Encode produces nothing, or if the first frame is not a key
  // frame; callers assert that it is not empty.
  xvidCodec encoder;
  // The buffer is sized by MaxEncodedFrameSize for the picture and then cut down to the bytes
  // actually written.
  std::vector<uint8_t> stream(MaxEncodedFrameSize(kWidth, kHeight));
  int size = 0;
  int key = 0;
  const std::vector<uint8_t> frame = MovingFrame(2);
  if (encoder.Init(0, kWidth, kHeight, 5, 20) != 0 ||
      encoder.Encode(frame.data(), 0, stream.data(), &size, &key) <= 0 || key == 0)
    return {};
  stream.resize(static_cast<size_t>(size));
  return stream;
}

// Hands stream to the channel as key frame number, in pieces of 1024 bytes in envelopes.
void DeliverKeyFrame(IAVChannel* channel, const std::vector<uint8_t>& stream, uint32_t number) {
  // Rounds up. For example, a 2500-byte stream goes as three pieces of 1024, 1024 and 452 bytes,
  // all with the same count and frame number, and each with its own index.
  const size_t count = (stream.size() + 1023) / 1024;
  for (size_t index = 0; index < count; ++index) {
    TestPiece piece;
    piece.keyFlag = 1;
    piece.keyReference = number;
    piece.frameNumber = number;
    piece.pieceCount = static_cast<uint32_t>(count);
    piece.pieceIndex = static_cast<uint32_t>(index);
    const size_t begin = index * 1024;
    // The min keeps the last piece to the bytes that remain.
    piece.data.assign(stream.begin() + begin,
                      stream.begin() + std::min(stream.size(), begin + 1024));
    const std::vector<uint8_t> envelope = VideoEnvelope(BuildPiece(piece));
    // Each piece arrives in its own envelope through OnReceive, as a transporter would deliver it.
    static_cast<CAVChannel*>(channel)->OnReceive(envelope.data(),
                                                 static_cast<uint32_t>(envelope.size()));
  }
}

}  // namespace

TEST_F(ChannelFactoryTest, APeersVolOfAnotherSizeIsRefusedBeforeXvidAllocatesForIt) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(2);
  ASSERT_NE(channel, nullptr);
  RecordingObserver observer;
  channel->AddObserver(&observer);
  const std::vector<uint8_t> own = OwnKeyFrame();
  ASSERT_FALSE(own.empty());
  PROCESS_MEMORY_COUNTERS before{};
  // PeakWorkingSetSize is compared after the loop, so even a brief allocation for a hostile size
  // would show up.
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
  // Sizes that alternate, each behind a VOL that would have XviD resize (8191 x 8191 is
  // ~850 MB), and the channel's own key frames between them.
  uint32_t number = 0;
  int ownFrames = 0;
  // Each hostile frame is a VOL of side x side followed by a real key frame, so only the stated
  // size is wrong. The remote count must grow only with the channel's own frames.
  for (uint32_t side : {8191u, 640u, 8191u, 16u, 8191u, 1024u}) {
    DeliverKeyFrame(channel, own, ++number);
    ++ownFrames;
    VolTest::VolFields vol;
    vol.width = vol.height = side;
    std::vector<uint8_t> hostile = VolTest::BuildVol(vol);
    hostile.insert(hostile.end(), own.begin(), own.end());
    DeliverKeyFrame(channel, hostile, ++number);
    EXPECT_EQ(observer.remote, ownFrames) << side;
  }
  // The channel's own frame still decodes after the last hostile one, so its decoder was not lost
  // to the hostile VOLs.
  DeliverKeyFrame(channel, own, ++number);
  EXPECT_EQ(observer.remote, ownFrames + 1);
  PROCESS_MEMORY_COUNTERS after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
  // The allowance of 32 MB is far below what an 8191 x 8191 picture would take.
  EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + 32u * 1024u * 1024u);
  factory.ReleaseChannel(channel);
}

TEST_F(ChannelFactoryTest, AChannelReleasedInsideItsRemoteImageNotificationGoesWhenItReturns) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(2);
  ASSERT_NE(channel, nullptr);
  const std::vector<uint8_t> own = OwnKeyFrame();
  ASSERT_FALSE(own.empty());
  RecordingObserver observer;
  size_t releasedDuringNotification = 0;
  // Inside the notification the observer releases the channel, then creates a new one for the same
  // id and watches it. released.size() is read while the released channel is still present.
  observer.onRemote = [&](IAVChannel* current) {
    factory.ReleaseChannel(current);
    releasedDuringNotification += transporters.released.size();
    // Still whole until the notification returns.
    EXPECT_NE(current->GetRemoteImage(), nullptr);
    // The host takes a new channel for the same peer at once.
    channel = factory.CreateChannel(2);
    ASSERT_NE(channel, nullptr);
    channel->AddObserver(&observer);
  };
  channel->AddObserver(&observer);
  const int frames = 40;
  for (int n = 0; n < frames; ++n) {
    // Every delivery goes to a fresh channel, so frame number 1 is new to each one.
    DeliverKeyFrame(channel, own, 1);
    ASSERT_EQ(observer.remote, n + 1);
    // Once the notification has returned, exactly one more transporter has gone back.
    ASSERT_EQ(transporters.released.size(), static_cast<size_t>(n + 1));
    // Each transporter went back once, after the channel let go of its event.
    EXPECT_EQ(transporters.released[n], transporters.transporters[n].get());
    EXPECT_EQ(transporters.eventsAtRelease[n], nullptr);
  }
  // At the n-th notification (from 0) exactly n earlier transporters had gone and the current one
  // had not: 0 + 1 + ... + 39 = 780.
  EXPECT_EQ(releasedDuringNotification, static_cast<size_t>(frames * (frames - 1) / 2));
  factory.ReleaseChannel(channel);
  // No reference to id 2 is left.
  EXPECT_EQ(factory.ReferenceCount(2), 0);
}

TEST_F(ChannelFactoryTest, AChannelReleasedInsideItsLocalImageNotificationGoesWhenItReturns) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(5);
  ASSERT_NE(channel, nullptr);
  RecordingObserver observer;
  bool releasedAtOnce = false;
  observer.onLocal = [&](IAVChannel* current) {
    const size_t released = transporters.released.size();
    factory.ReleaseChannel(current);
    // Records whether any release inside a notification handed the transporter back before the
    // notification returned.
    releasedAtOnce = releasedAtOnce || transporters.released.size() != released;
    EXPECT_NE(current->GetLocalImage(), nullptr);
    channel = factory.CreateChannel(5);
    ASSERT_NE(channel, nullptr);
    channel->AddObserver(&observer);
  };
  channel->AddObserver(&observer);
  const BITMAPINFO header = FrameHeader();
  const int frames = 40;
  for (int n = 0; n < frames; ++n) {
    const std::vector<uint8_t> frame = MovingFrame(n);
    static_cast<CAVChannel*>(channel)->OnVideoData(&header, frame.data());
    ASSERT_EQ(observer.local, n + 1);
    ASSERT_EQ(transporters.released.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(transporters.eventsAtRelease[n], nullptr);
    // A released channel's frame goes no further: nothing was encoded or sent for it.
    EXPECT_TRUE(transporters.transporters[n]->sent.empty());
  }
  // No transporter went back before the notification that released its channel had returned.
  EXPECT_FALSE(releasedAtOnce);
  factory.ReleaseChannel(channel);
}

TEST_F(ChannelFactoryTest, CrossWiredChannelsShowEachOthersPicture) {
  RecordingTransporter* byId[2] = {nullptr, nullptr};
  // Ids 1 and 2 are stored at indexes 0 and 1.
  transporters.onCreate = [&](int id, RecordingTransporter& t) { byId[id - 1] = &t; };
  factory.SetTransporterFactory(&transporters);
  IAVChannel* one = factory.CreateChannel(1);
  IAVChannel* two = factory.CreateChannel(2);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // With each transporter's peer set to the other, frames that one sends reach two as remote
  // pictures, as the loop checks.
  byId[0]->peer = byId[1];
  byId[1]->peer = byId[0];
  RecordingObserver observer;
  two->AddObserver(&observer);
  const BITMAPINFO header = FrameHeader();
  for (int n = 0; n < 3; ++n) {
    const std::vector<uint8_t> frame = MovingFrame(n);
    Channel(one)->OnVideoData(&header, frame.data());
    ASSERT_EQ(observer.remote, n + 1);
    const std::vector<uint8_t> remote = BitmapPixels(two->GetRemoteImage());
    ASSERT_EQ(remote.size(), frame.size());
    // After the encode and decode round trip, each remote picture stays above 30 dB PSNR against
    // the frame that was sent.
    EXPECT_GT(Psnr(remote.data(), frame.data(), frame.size()), 30.0);
  }
  factory.ReleaseChannel(one);
  factory.ReleaseChannel(two);
}

using ChannelFactoryDeathTest = ChannelFactoryTest;

// The factory and its channels belong to the thread that made the factory: each call of the
// host, and each envelope a transporter delivers, from another thread ends the program, at
// the entry's own check (the report names it), not at one further down its road.
TEST_F(ChannelFactoryDeathTest, ACallFromAnotherThreadEndsTheProgram) {
  factory.SetTransporterFactory(&transporters);
  IAVChannel* channel = factory.CreateChannel(5);
  ASSERT_NE(channel, nullptr);
  const BITMAPINFO header = FrameHeader();
  const std::vector<uint8_t> frame = MovingFrame(1);
  const std::vector<uint8_t> envelope = VideoEnvelope(std::vector<uint8_t>(16, 0));
  // Each row names an entry point as the expected death message names it.
  const struct {
    const char* name;
    std::function<void()> call;
  } table[] = {
      {"SetTransporterFactory", [&] { factory.SetTransporterFactory(&transporters); }},
      {"CreateChannel", [&] { factory.CreateChannel(6); }},
      {"ReleaseChannel", [&] { factory.ReleaseChannel(channel); }},
      {"OnVideoData", [&] { Channel(channel)->OnVideoData(&header, frame.data()); }},
      {"OnReceive",
       [&] {
         Channel(channel)->OnReceive(envelope.data(), static_cast<uint32_t>(envelope.size()));
       }},
  };
  // Each call runs on a new thread inside EXPECT_DEATH, so the check fires in the death-test
  // child, and the message must name that entry.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_DEATH(
        {
          std::thread other(row.call);
          other.join();
        },
        std::string(row.name) + ": m_thread: called from a thread that does not own the object");
  }
  // The release runs on the owning thread, which is allowed.
  factory.ReleaseChannel(channel);
}

namespace {

// Keeps the count of frames and a copy of the last frame's biSizeImage bytes of pixels.
struct FrameCounter : IVideoDataConsumer {
  void OnVideoData(const BITMAPINFO* header, const void* pixels) override {
    ++frames;
    last.assign(static_cast<const uint8_t*>(pixels),
                static_cast<const uint8_t*>(pixels) + header->bmiHeader.biSizeImage);
  }
  int frames = 0;
  std::vector<uint8_t> last;
};

// Writes a picture into user 0's frame buffer as the engine's capture thread does.
void WriteUserZero(const std::vector<uint8_t>& picture) {
  CUserBuffer buffer(0, kWidth, kHeight, "QMZ");
  ASSERT_NE(buffer.GetBufferPtr(), nullptr);
  // HangGuardMs bounds the wait, so a buffer that stays locked fails the test instead of hanging
  // it.
  ASSERT_TRUE(buffer.Lock(Ombra::TestSupport::HangGuardMs(5000)));
  memcpy(buffer.GetBufferPtr(), picture.data(), picture.size());
  // The update flag is set before unlocking, so the provider sees the frame as new on its next
  // tick.
  buffer.SetbUpdate(1);
  buffer.Unlock(0);
}

}  // namespace

TEST(CameraProvider, CameraRunsFromTheFirstConsumerToTheLast) {
  CLegacyVideoProvider provider;
  ASSERT_TRUE(provider.Startup());
  // After Startup the provider's header states exactly one frame of kFrameBytes.
  EXPECT_EQ(provider.GetBitmapInfo()->bmiHeader.biSizeImage, ChannelTest::kFrameBytes);
  FrameCounter one;
  FrameCounter two;
  provider.AddConsumer(&one);
  EXPECT_TRUE(provider.IsCapturing());
  provider.AddConsumer(&two);
  provider.AddConsumer(&two);  // moved, not doubled
  provider.RemoveConsumer(&one);
  EXPECT_TRUE(provider.IsCapturing());
  // Capture stops only when the last consumer is removed.
  provider.RemoveConsumer(&two);
  EXPECT_FALSE(provider.IsCapturing());
}

TEST(CameraProvider, EachNewFrameReachesEachConsumerOnce) {
  CLegacyVideoProvider provider;
  ASSERT_TRUE(provider.Startup());
  FrameCounter one;
  FrameCounter two;
  provider.AddConsumer(&one);
  provider.AddConsumer(&two);
  const std::vector<uint8_t> picture = MovingFrame(9);
  WriteUserZero(picture);
  ASSERT_TRUE(
      Ombra::TestSupport::PumpUntil([&] { return one.frames == 1 && two.frames == 1; }, 5000));
  EXPECT_EQ(one.last, picture);
  // Ticks without a new frame hand nothing out.
  Ombra::TestSupport::PumpFor(350);
  EXPECT_EQ(one.frames, 1);
  EXPECT_EQ(two.frames, 1);

  // While a writer holds the frame buffer's lock (another thread, as the engine's capture
  // thread), a tick leaves the new frame for a later tick.
  const std::vector<uint8_t> next = MovingFrame(10);
  // Manual-reset events, so each signal stays set for the waiter.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread writer([&] {
    CUserBuffer buffer(0, kWidth, kHeight, "QMZ");
    if (!buffer.Lock(Ombra::TestSupport::HangGuardMs(5000))) return;
    memcpy(buffer.GetBufferPtr(), next.data(), next.size());
    buffer.SetbUpdate(1);
    SetEvent(held);
    WaitForSingleObject(release, Ombra::TestSupport::HangGuardMs(5000));
    buffer.Unlock(0);
  });
  ASSERT_EQ(WaitForSingleObject(held, Ombra::TestSupport::HangGuardMs(5000)), WAIT_OBJECT_0);
  // While the writer holds the lock, the ticks of these 350 ms skip the frame.
  Ombra::TestSupport::PumpFor(350);
  EXPECT_EQ(one.frames, 1);
  SetEvent(release);
  writer.join();
  // Once the lock is released, a later tick hands out the frame that was left.
  ASSERT_TRUE(Ombra::TestSupport::PumpUntil([&] { return one.frames == 2; }, 5000));
  EXPECT_EQ(one.last, next);
  CloseHandle(held);
  CloseHandle(release);
  provider.RemoveConsumer(&one);
  provider.RemoveConsumer(&two);
}

TEST(CameraProvider, FrameWhoseHeaderDoesNotDescribeItsPixelsIsNotTaken) {
  // Another process may write any header into the shared frame buffer; one that claims more
  // pixels than the buffer holds (with the right image size) must not reach a bitmap.
  CLegacyVideoProvider provider;
  ASSERT_TRUE(provider.Startup());
  FrameCounter consumer;
  // Records the header each frame arrives with, so the test can see what consumers were told.
  struct HeaderProbe : IVideoDataConsumer {
    void OnVideoData(const BITMAPINFO* header, const void*) override {
      last = *header;
      ++frames;
    }
    BITMAPINFO last{};
    int frames = 0;
  } probe;
  provider.AddConsumer(&consumer);
  provider.AddConsumer(&probe);
  struct Lie {
    const char* name;
    LONG width;
    LONG height;
    WORD bits;
  } lies[] = {{"wide", 10000, 240, 24}, {"tall", 320, 100000, 24}, {"deeper", 320, 240, 32}};
  for (const Lie& lie : lies) {
    CUserBuffer writer(0, kWidth, kHeight, "QMZ");
    ASSERT_TRUE(writer.Lock(Ombra::TestSupport::HangGuardMs(5000)));
    BITMAPINFO* header = writer.GetBmpInfoPtr();
    header->bmiHeader.biWidth = lie.width;
    header->bmiHeader.biHeight = lie.height;
    header->bmiHeader.biBitCount = lie.bits;
    header->bmiHeader.biSizeImage = ChannelTest::kFrameBytes;
    writer.SetbUpdate(1);
    writer.Unlock(0);
    const int before = probe.frames;
    // A frame still arrives after each lie, but the header consumers receive still describes
    // 320x240 at 24 bits, not the lie.
    ASSERT_TRUE(Ombra::TestSupport::PumpUntil([&] { return probe.frames > before; }, 5000))
        << lie.name;
    EXPECT_EQ(probe.last.bmiHeader.biWidth, kWidth) << lie.name;
    EXPECT_EQ(probe.last.bmiHeader.biHeight, kHeight) << lie.name;
    EXPECT_EQ(probe.last.bmiHeader.biBitCount, 24) << lie.name;
  }
  provider.RemoveConsumer(&consumer);
  provider.RemoveConsumer(&probe);
}

}  // namespace ChannelTestCases
