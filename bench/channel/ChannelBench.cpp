// Video channel costs, against the bare codec and the bare engine in the same run.
// 1. Per frame: the whole channel path (local bitmap, XviD encode, pieces, envelopes, loopback
//    transport, assembly, XviD decode, remote bitmap) for 1, 4 and 8 cross-wired channel
//    pairs, per channel, against one raw xvidCodec encode plus one raw decode of the same
//    frames, alone and with the two GDI+ bitmaps a channel makes per frame. Blocks
//    alternate; medians of the blocks' per-frame figures.
// 2. Latency: a frame written into "VIDEOSHAREMEM" (this program is the writer) until channel
//    2 shows it, against the same frame until the engine sets user 0's frame-buffer flag
//    (no channel), in alternating blocks.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/BlockTimer.h"
#include "tests/video/channel/ChannelTestSupport.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoShareMem.h"
#include "video/channel/AVChannel.h"
#include "video/channel/AVChannelFactory.h"
#include "video/channel/VideoWire.h"
#include "video/channel/XvidCodec.h"

using namespace Ombra::Client::Utility::Talkcast;
using Ombra::Bench::NowUs;
using Ombra::Bench::Side;

namespace {

constexpr int kBenchWidth = 320;
constexpr int kBenchHeight = 240;
// Each frame is 24-bit pixels, three bytes each, so 320 × 240 × 3 = 230400 bytes, the size
// FrameHeader gives the channels.
constexpr size_t kBenchFrameBytes = kBenchWidth * kBenchHeight * 3;
// Each Side's block runs 20 frames; RunInterleaved adds one warm-up block and then 7 rounds, so
// each median is taken over 7 figures.
constexpr int kFramesPerBlock = 20;
constexpr int kRounds = 7;
// Latency blocks take 6 samples each over 5 rounds; a reader that never asks, or a picture that
// never arrives, is given up on after 5000 ms.
constexpr int kLatencySamplesPerBlock = 6;
constexpr int kLatencyRounds = 5;
constexpr DWORD kLatencyWaitMs = 5000;
// Writes are spread over this many ms, longer than the engine's 142 ms capture period.
constexpr uint32_t kPhaseSpreadMs = 300;

// The frames are BGR gradients shifted by n, so successive frames differ and the encoder has
// motion to code. The third byte stays within 28..228 because sin·cos lies in [-1, 1]; for x = 0,
// n = 0 it is 128.
std::vector<std::vector<uint8_t>> MakeFrames(int count) {
  std::vector<std::vector<uint8_t>> frames;
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> pixels(kBenchFrameBytes);
    for (int y = 0; y < kBenchHeight; ++y) {
      for (int x = 0; x < kBenchWidth; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kBenchWidth + x) * 3];
        p[0] = static_cast<uint8_t>((x + 3 * n) & 0xFF);
        p[1] = static_cast<uint8_t>((y * 2 + n) & 0xFF);
        p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + n) / 20.0) * std::cos(y / 25.0));
      }
    }
    frames.push_back(std::move(pixels));
  }
  return frames;
}

using ChannelTest::FrameHeader;  // 320x240, 24 bits, as the tests feed the channels

// Delivers each send on the caller's own thread straight into the peer's event, so one OnVideoData
// call runs the whole path to the remote side. Without a peer or an event, the data goes nowhere.
class LoopbackTransporter : public ITransporter {
 public:
  void SetEvent(ITransporterEvent* event) override { m_event = event; }
  void Unused() override {}
  void Send(const uint8_t* data, uint32_t length) override {
    if (peer != nullptr && peer->m_event != nullptr) peer->m_event->OnReceive(data, length);
  }
  LoopbackTransporter* peer = nullptr;

 private:
  ITransporterEvent* m_event = nullptr;
};

// Pairs ids 2k+1 and 2k+2.
class LoopbackFactory : public ITransporterFactory {
 public:
  // An odd id is paired with the next one and an even id with the one before: 3 with 4, 4 with 3.
  // The link is made by whichever of the two comes second. Creating an id again replaces its
  // transporter and relinks it to the partner if that one exists.
  ITransporter* CreateTransporter(int id) override {
    auto& slot = m_transporters[id];
    slot = std::make_unique<LoopbackTransporter>();
    const int partner = id % 2 == 1 ? id + 1 : id - 1;
    auto found = m_transporters.find(partner);
    if (found != m_transporters.end() && found->second) {
      slot->peer = found->second.get();
      found->second->peer = slot.get();
    }
    return slot.get();
  }
  // Every peer pointer to the transporter is cleared before it is destroyed, so the partner's Send
  // stops forwarding. The id stays in the map with an empty slot, which CreateTransporter's check
  // treats as no partner.
  void ReleaseTransporter(ITransporter* transporter) override {
    for (auto& item : m_transporters) {
      if (item.second.get() != transporter) continue;
      for (auto& other : m_transporters) {
        if (other.second && other.second->peer == transporter) other.second->peer = nullptr;
      }
      item.second.reset();
    }
  }

 private:
  std::map<int, std::unique_ptr<LoopbackTransporter>> m_transporters;
};

// Counts remote pictures; a latency sample ends when the count moves past the value noted before
// the write.
struct Counter : IAVChannelObserver {
  void OnLocalImage(IAVChannel*) override {}
  void OnRemoteImage(IAVChannel*) override { ++remote; }
  int remote = 0;
};

// The polling loops below wait through this, so messages for this thread are dispatched while they
// wait.
void Pump(DWORD waitMs) { Ombra::Bench::PumpOnce(waitMs); }

}  // namespace

int main() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  {
    // The scope destroys the factory, codecs and channels before GdiplusShutdown, because GDI+
    // objects must not outlive it.
    CAVChannelFactory factory;
    factory.Startup();
    LoopbackFactory transporters;
    factory.SetTransporterFactory(&transporters);
    const std::vector<std::vector<uint8_t>> frames = MakeFrames(40);
    const BITMAPINFO header = FrameHeader();

    // Raw: one encode and one decode per frame.
    xvidCodec encoder;
    xvidCodec decoder;
    encoder.Init(0, kBenchWidth, kBenchHeight, 5, 20);
    decoder.Init(1, kBenchWidth, kBenchHeight, 5, 20);
    std::vector<uint8_t> stream(MaxEncodedFrameSize(kBenchWidth, kBenchHeight));
    std::vector<uint8_t> picture(kBenchFrameBytes);
    // Shared by both raw sides, so together they keep stepping through the 40 frames (mod 40)
    // across blocks.
    size_t next = 0;
    Side raw("raw encode+decode", [&] {
      const double start = NowUs();
      for (int i = 0; i < kFramesPerBlock; ++i) {
        int size = 0, key = 0, produced = 0;
        encoder.Encode(frames[next++ % frames.size()].data(), 0, stream.data(), &size, &key);
        decoder.Decode(stream.data(), size, picture.data(), &produced);
      }
      return (NowUs() - start) / kFramesPerBlock;
    });

    // The platform's part of the channel path: a channel makes two GDI+ bitmaps per frame
    // (the local picture and the remote one), and Wine's GDI+ copies the pixels of each.
    Side rawWithPictures("raw codec + 2 GDI+ bitmaps", [&] {
      const double start = NowUs();
      for (int i = 0; i < kFramesPerBlock; ++i) {
        const std::vector<uint8_t>& frame = frames[next++ % frames.size()];
        int size = 0, key = 0, produced = 0;
        // The bitmap is built and dropped at once, so only the cost of making it is paid.
        delete new Gdiplus::Bitmap(&header, const_cast<uint8_t*>(frame.data()));
        encoder.Encode(frame.data(), 0, stream.data(), &size, &key);
        decoder.Decode(stream.data(), size, picture.data(), &produced);
        delete new Gdiplus::Bitmap(&header, picture.data());
      }
      return (NowUs() - start) / kFramesPerBlock;
    });

    std::vector<std::unique_ptr<Side>> channelSides;
    std::vector<std::vector<CAVChannel*>> senders;
    int nextId = 1;
    // Each pair creates an odd sender id and its even partner: 1 pair uses ids 1–2, 4 pairs 3–10
    // and 8 pairs 11–26, which leaves nextId at 27. Only the senders are kept.
    for (int pairs : {1, 4, 8}) {
      std::vector<CAVChannel*> group;
      for (int p = 0; p < pairs; ++p) {
        group.push_back(static_cast<CAVChannel*>(factory.CreateChannel(nextId)));
        factory.CreateChannel(nextId + 1);
        nextId += 2;
      }
      senders.push_back(group);
    }
    static const char* names[] = {"channel path, 1 pair", "channel path, 4 pairs",
                                  "channel path, 8 pairs"};
    for (size_t g = 0; g < senders.size(); ++g) {
      std::vector<CAVChannel*>* group = &senders[g];
      // Each channel side gets its own frame counter. It is held by shared_ptr because the lambda
      // is copied into std::function and must keep counting across blocks. The group pointer stays
      // valid because senders is not resized after this loop.
      auto frameIndex = std::make_shared<size_t>(0);
      channelSides.push_back(
          std::make_unique<Side>(names[g], [group, frameIndex, &frames, &header] {
            const double start = NowUs();
            for (int i = 0; i < kFramesPerBlock; ++i) {
              const std::vector<uint8_t>& frame = frames[(*frameIndex)++ % frames.size()];
              for (CAVChannel* channel : *group) channel->OnVideoData(&header, frame.data());
            }
            // Dividing by the group size gives a per-channel figure: with 8 pairs, a 40000 us
            // block of 20 frames gives 40000 / 20 / 8 = 250 us.
            return (NowUs() - start) / kFramesPerBlock / static_cast<double>(group->size());
          }));
    }
    std::vector<Side*> sides{&raw, &rawWithPictures};
    for (auto& side : channelSides) sides.push_back(side.get());
    Ombra::Bench::RunInterleaved(sides, kRounds);
    std::printf("per frame and channel (medians of %d interleaved blocks of %d frames)\n", kRounds,
                kFramesPerBlock);
    for (Side* side : sides) std::printf("  %-28s %9.1f us\n", side->name, side->median);
    const int pairCounts[] = {1, 4, 8};
    for (size_t g = 0; g < channelSides.size(); ++g) {
      // These are ratios of the two medians, not per-round ratios.
      std::printf("ratio channel_%d_pairs_vs_raw_codec %.2f\n", pairCounts[g],
                  channelSides[g]->median / raw.median);
      std::printf("ratio channel_%d_pairs_vs_codec_and_bitmaps %.2f\n", pairCounts[g],
                  channelSides[g]->median / rawWithPictures.median);
    }
    for (int id = 1; id < nextId; ++id) {
      IAVChannel* channel = factory.CreateChannel(id);
      factory.ReleaseChannel(channel);
      factory.ReleaseChannel(channel);
    }

    // Latency: this program writes VIDEOSHAREMEM as a frame writer does.
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           static_cast<DWORD>(ShareMemLayout::kBytes), L"VIDEOSHAREMEM");
    // When a mapping of this name already exists, CreateFileMappingW opens it, so this program and
    // the engine's reader see the same pages.
    uint8_t* view =
        mapping ? static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (view == nullptr) {
      std::printf("VIDEOSHAREMEM not available\n");
      return 1;
    }
    auto get = [view](size_t offset) { return ShareMemLayout::GetField(view, offset); };
    auto put = [view](size_t offset, uint32_t value) {
      ShareMemLayout::PutField(view, offset, value);
    };
    // Set to 1 for the latency runs and set back to 0 after them.
    GetVideoEngine().StartMediaPlayer(1);
    uint32_t sequence = 0;
    uint32_t seed = 12345;
    // Lets a random part of the engine's and the provider's timer periods pass.
    auto randomPhase = [&] {
      // This is the classic C rand linear congruential step, seeded the same each run. (seed >>
      // 16) % 300 gives a pause of 0 to 299 ms, which spreads writes over more than one 142 ms
      // capture period.
      seed = seed * 1103515245u + 12345u;
      const double phaseEnd = NowUs() + static_cast<double>((seed >> 16) % kPhaseSpreadMs) * 1000.0;
      while (NowUs() < phaseEnd) Pump(1);
    };
    // Writes the next frame once the reader asks for it; its time, or 0 when it never asked.
    auto write = [&]() -> double {
      // The frame is written only when the reader has set width 320, height 240 and length 0, that
      // is, when the slot is free.
      const double deadline = NowUs() + kLatencyWaitMs * 1000.0;
      while (!(get(ShareMemLayout::kWidthOffset) == kBenchWidth &&
               get(ShareMemLayout::kHeightOffset) == kBenchHeight &&
               get(ShareMemLayout::kLengthOffset) == 0)) {
        if (NowUs() > deadline) return 0;
        Pump(1);
      }
      // The sequence is incremented first, so the first frame written is number 1 and uses
      // frames[1].
      const std::vector<uint8_t>& frame = frames[++sequence % frames.size()];
      std::memcpy(view + ShareMemLayout::kDataOffset, frame.data(), frame.size());
      put(ShareMemLayout::kSequenceOffset, sequence);
      // The barrier makes the pixels and the sequence visible before length, and length is what
      // marks the frame ready. The time returned is taken after that, so the wait for the reader
      // is not counted.
      MemoryBarrier();
      put(ShareMemLayout::kLengthOffset, static_cast<uint32_t>(frame.size()));
      return NowUs();
    };
    CUserBuffer userZero(0, kBenchWidth, kBenchHeight, "QMZ");
    Side engine("written -> user 0 buffer flag", [&] {
      std::vector<double> samples;
      for (int i = 0; i < kLatencySamplesPerBlock; ++i) {
        randomPhase();
        // The flag is cleared before the write, so only this frame's decode can set it.
        userZero.SetbUpdate(0);
        const double start = write();
        while (start != 0 && !userZero.IsUpdate() && NowUs() - start < kLatencyWaitMs * 1000.0)
          Pump(1);
        samples.push_back(NowUs() - start);
      }
      // Samples are in microseconds, so dividing by 1000 makes the block's figure milliseconds.
      return Ombra::Bench::Median(samples) / 1000.0;
    });
    Side channel("written -> remote picture", [&] {
      // A fresh pair is made for each block. Under LoopbackFactory's rule, 101 (odd) is linked
      // with 102, and both are released at the end of the block.
      IAVChannel* sender = factory.CreateChannel(101);
      IAVChannel* receiver = factory.CreateChannel(102);
      Counter counter;
      receiver->AddObserver(&counter);
      std::vector<double> samples;
      for (int i = 0; i < kLatencySamplesPerBlock; ++i) {
        randomPhase();
        const int before = counter.remote;
        const double start = write();
        while (start != 0 && counter.remote == before && NowUs() - start < kLatencyWaitMs * 1000.0)
          Pump(1);
        samples.push_back(NowUs() - start);
      }
      receiver->RemoveObserver(&counter);
      factory.ReleaseChannel(sender);
      factory.ReleaseChannel(receiver);
      return Ombra::Bench::Median(samples) / 1000.0;
    });
    // The two sides alternate which goes first each round, so both meet the same engine and timer
    // state.
    Ombra::Bench::RunInterleaved({&engine, &channel}, kLatencyRounds);
    GetVideoEngine().StartMediaPlayer(0);
    std::printf("latency from a frame written (medians of %d interleaved blocks of %d frames)\n",
                kLatencyRounds, kLatencySamplesPerBlock);
    std::printf("  %-32s %8.1f ms\n", engine.name, engine.median);
    std::printf("  %-32s %8.1f ms\n", channel.name, channel.median);
    // This is a ratio of medians: the channel's extra delay over the engine's own flag.
    std::printf("ratio channel_latency_vs_engine_flag %.2f\n", channel.median / engine.median);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
