// Timing program of Camrill.dll's capture engine, per 320x240 frame, against bare XviD on
// the same frames in the same run (blocks interleaved, medians of the blocks):
//   send:    the source's store of a captured frame and the engine's capture tick (frame to
//            the own buffer, encode, frame header, chunks, transport) against a bare
//            xvid_encore call; same pictures, same XviD settings, BGR in on both sides
//   receive: the path a datagram takes, from the transport's call (ReciveData: the copy into
//            the user's receiver queue, the wake of its thread) through parse, reassembly and
//            the decode under its locks to the update flag in the user's frame buffer,
//            against a bare xvid_decore of the same bitstream. Frames are 75 ms apart, so the
//            receiver's 70 ms decode spacing never sleeps; a frame is decoded when the first
//            datagram of the next arrives, so each measure posts the rest of the frame's
//            datagrams and the first of the next one, then waits for the flag
//   latency: a frame written into VIDEOSHAREMEM until the remote user's update flag, with a
//            loopback transport (the frame is decoded when the next one begins)
//   profile: one wait and release of a named mutex, one frame copy (a sent frame and a
//            received one each take "MutexLock" and "UserBuffer" in one wait)
// Prints "name value" lines; run_bench.sh adds the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/capture/RawXvid.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoDeviceBase.h"
#include "video/capture/VideoDeviceMgr.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoExportTransport.h"
#include "video/capture/VideoShareMem.h"
#include "video/capture/XvidInit.h"

namespace {

using Ombra::Bench::NowUs;
using Ombra::Bench::Percentile;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
constexpr int kFramesPerBlock = 10;
constexpr int kBlocks = 15;
// Between two received frames: more than the receiver's 70 ms decode spacing.
constexpr double kFrameSpacingUs = 75000;
constexpr double kFlagWaitUs = 2e6;

// Keeps each frame's datagrams in one flat buffer whose capacity stays: the transport's own
// cost (an allocation per datagram) must not count as the engine's.
class CollectingTransport : public CVideoExportTransport {
 public:
  CollectingTransport() {
    bytes.reserve(1 << 20);
    ends.reserve(1024);
  }
  int SendData(unsigned long, char* data, int length) override {
    bytes.insert(bytes.end(), data, data + length);
    ends.push_back(bytes.size());
    return length;
  }
  void Clear() {
    bytes.clear();
    ends.clear();
  }
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;
};

class BenchSource : public CVideoDeviceBase {
 public:
  explicit BenchSource(CVideoDeviceMgr* manager)
      : CVideoDeviceBase(manager, kMediaPlayer, kWidth, kHeight) {}
  int Start() override { return 1; }
  int Stop() override { return 1; }
};

double Median(std::vector<double> values) { return Percentile(values, 0.5); }

void SendAndReceive(const std::vector<std::vector<uint8_t>>& pictures) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  engine.AddUser(1);
  engine.AddUser(2);
  engine.SendUser(2, 1);
  CVideoDeviceMgr& manager = *CVideoDeviceMgr::Instance();
  std::unique_ptr<BenchSource> source(new BenchSource(&manager));
  engine.StartMediaPlayer(1);  // type 2 current; the bench source is found first
  CollectingTransport transport;
  engine.SetVideoTransport(&transport);
  CUserBuffer remote(2, kWidth, kHeight, "QMZ");  // the engine's buffer of user 2
  std::vector<uint8_t> output(kFrameBytes);
  CNamedMutex userListLock(CamrillNames::kUserListMutex);
  CNamedMutex bufferLock(CamrillNames::kUserBufferMutex);

  // Both sides keep their codecs across blocks, as the engine does. The engine decodes a frame
  // when the next one begins, so a block decodes the previous block's last frame and its
  // own first nine: ten frames on either side once the warm-up block (-1) is past.
  CaptureTest::CRawXvidEncoder rawEncoder(kWidth, kHeight);
  CaptureTest::CRawXvidDecoder rawDecoder(kWidth);
  // The previous frame's datagrams after its first, posted with the next frame's first.
  std::vector<std::vector<uint8_t>> pending;
  double lastFlagUs = 0;
  bool flagMissed = false;
  std::vector<double> engineSend, rawSend, engineReceive, rawReceive;
  for (int block = -1; block < kBlocks; ++block) {
    double engineSendUs = 0, rawSendUs = 0, engineReceiveUs = 0, rawReceiveUs = 0;
    auto raw = [&](const std::vector<uint8_t>& picture) {
      double t0 = NowUs();
      int rawSize = rawEncoder.Encode(picture.data());
      double t1 = NowUs();
      rawSendUs += t1 - t0;
      rawDecoder.Decode(rawEncoder.Output(), rawSize, output.data());
      rawReceiveUs += NowUs() - t1;
    };
    auto viaEngine = [&](const std::vector<uint8_t>& picture) {
      transport.Clear();
      double t0 = NowUs();
      source->StoreFrame(picture.data(), static_cast<uint32_t>(picture.size()));
      manager.CaptureTick();
      double t1 = NowUs();
      engineSendUs += t1 - t0;
      // The receive path as the transport drives it, once the decode spacing has passed.
      if (transport.ends.empty()) return;
      while (NowUs() - lastFlagUs < kFrameSpacingUs) Sleep(1);
      remote.SetbUpdate(0);
      char* bytes = reinterpret_cast<char*>(transport.bytes.data());
      double t2 = NowUs();
      for (std::vector<uint8_t>& datagram : pending)
        engine.ReciveData(2, reinterpret_cast<char*>(datagram.data()),
                          static_cast<int>(datagram.size()));
      engine.ReciveData(2, bytes, static_cast<int>(transport.ends.front()));
      bool decoded = pending.empty();  // the stream's first frame: nothing to decode yet
      while (!decoded && NowUs() - t2 < kFlagWaitUs) decoded = remote.IsUpdate() == 1;
      lastFlagUs = NowUs();
      engineReceiveUs += lastFlagUs - t2;
      flagMissed = flagMissed || !decoded;
      pending.clear();
      for (size_t i = 1; i < transport.ends.size(); ++i)
        pending.emplace_back(transport.bytes.begin() + transport.ends[i - 1],
                             transport.bytes.begin() + transport.ends[i]);
    };
    for (int i = 0; i < kFramesPerBlock; ++i) {
      const std::vector<uint8_t>& picture =
          pictures[((block + 1) * kFramesPerBlock + i) % pictures.size()];
      // Which side goes first (and finds the picture in the cache) alternates by block.
      if (block % 2 == 0) {
        raw(picture);
        viaEngine(picture);
      } else {
        viaEngine(picture);
        raw(picture);
      }
    }
    if (flagMissed) {
      std::printf("receive: a frame was not decoded within %.0f s\n", kFlagWaitUs / 1e6);
      break;
    }
    if (block < 0) continue;
    engineSend.push_back(engineSendUs / kFramesPerBlock);
    rawSend.push_back(rawSendUs / kFramesPerBlock);
    engineReceive.push_back(engineReceiveUs / kFramesPerBlock);
    rawReceive.push_back(rawReceiveUs / kFramesPerBlock);
  }
  // Where the engine's time goes beside XviD: one wait and release of an uncontended named
  // mutex (a round trip each to Wine's server) and one frame copied into a frame buffer.
  std::vector<double> lockPairs, lockTwoInOne, frameCopies;
  for (int block = 0; block < kBlocks; ++block) {
    double t0 = NowUs();
    for (int i = 0; i < kFramesPerBlock; ++i) {
      userListLock.Lock();
      userListLock.Unlock();
    }
    double tAll = NowUs();
    for (int i = 0; i < kFramesPerBlock; ++i) CNamedMutexesGuard both({&userListLock, &bufferLock});
    lockTwoInOne.push_back((NowUs() - tAll) / kFramesPerBlock);
    double t1 = NowUs();
    for (int i = 0; i < kFramesPerBlock; ++i)
      std::memcpy(remote.GetBufferPtr(), pictures[i].data(), kFrameBytes);
    lockPairs.push_back((tAll - t0) / kFramesPerBlock);
    frameCopies.push_back((NowUs() - t1) / kFramesPerBlock);
  }
  engine.SetVideoTransport(nullptr);
  source.reset();
  engine.Terminate();
  // Each block holds both sides' frames interleaved, so its ratio is measured under one load;
  // the median of the blocks' ratios is the figure that a busy machine moves least.
  std::vector<double> sendRatios, receiveRatios;
  for (size_t i = 0; i < engineSend.size(); ++i) {
    if (rawSend[i] > 0) sendRatios.push_back(engineSend[i] / rawSend[i]);
    if (rawReceive[i] > 0) receiveRatios.push_back(engineReceive[i] / rawReceive[i]);
  }
  std::printf("send_ratio_block_median %.3f\n", Median(sendRatios));
  std::printf("receive_ratio_block_median %.3f\n", Median(receiveRatios));
  std::printf("send_engine_us %.1f\n", Median(engineSend));
  std::printf("send_raw_encore_us %.1f\n", Median(rawSend));
  std::printf("receive_engine_us %.1f\n", Median(engineReceive));
  std::printf("receive_raw_decore_us %.1f\n", Median(rawReceive));
  std::printf("named_mutex_wait_release_us %.1f\n", Median(lockPairs));
  std::printf("frame_copy_us %.1f\n", Median(frameCopies));
  std::printf("two_named_mutexes_one_wait_us %.1f\n", Median(lockTwoInOne));
}

class LoopbackTransport : public CVideoExportTransport {
 public:
  int SendData(unsigned long uin, char* data, int length) override {
    GetVideoEngine().ReciveData(uin, data, length);
    return length;
  }
};

void Latency(const std::vector<std::vector<uint8_t>>& pictures) {
  using namespace ShareMemLayout;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(kBytes), L"VIDEOSHAREMEM");
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  CVideoEngine& engine = GetVideoEngine();
  LoopbackTransport loopback;
  engine.Init(1, kWidth, kHeight, nullptr, "");
  engine.AddUser(1);
  engine.AddUser(2);
  engine.SendUser(2, 1);
  engine.SetVideoTransport(&loopback);
  engine.StartMediaPlayer(1);
  CUserBuffer remote(2, kWidth, kHeight, "QMZ");
  auto get = [&](size_t offset) { return GetField(view, offset); };
  auto put = [&](size_t offset, uint32_t v) { PutField(view, offset, v); };
  auto waitFor = [&](auto cond) {
    double start = NowUs();
    while (!cond()) {
      if (NowUs() - start > 5e6) return false;
      Sleep(1);
    }
    return true;
  };
  uint32_t sequence = 0;
  auto write = [&](const std::vector<uint8_t>& picture) {
    waitFor([&] { return get(kWidthOffset) == kWidth && get(kLengthOffset) == 0; });
    std::memcpy(view + kDataOffset, picture.data(), kFrameBytes);
    put(kSequenceOffset, ++sequence);
    MemoryBarrier();
    put(kLengthOffset, static_cast<uint32_t>(kFrameBytes));
  };
  std::vector<double> samples;
  for (int round = 0; round < 12; ++round) {
    remote.SetbUpdate(0);
    double start = NowUs();
    write(pictures[round % pictures.size()]);
    write(pictures[(round + 1) % pictures.size()]);
    if (waitFor([&] { return remote.IsUpdate() == 1; }))
      samples.push_back((NowUs() - start) / 1000.0);
    Sleep(300);  // the stream settles; the next round's frames start afresh
  }
  engine.SetVideoTransport(nullptr);
  engine.Terminate();
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  std::printf("latency_sharemem_to_remote_flag_p50_ms %.1f\n", Percentile(samples, 0.5));
  std::printf("latency_sharemem_to_remote_flag_max_ms %.1f\n", Percentile(samples, 1.0));
}

}  // namespace

int main() {
  if (CamrillInitXvid() != 0) {
    std::printf("xvidcore.dll not found\n");
    return 1;
  }
  std::vector<std::vector<uint8_t>> pictures;
  for (uint32_t seed = 0; seed < 40; ++seed) pictures.push_back(CaptureTest::Picture(seed));
  SendAndReceive(pictures);
  Latency(pictures);
  return 0;
}
