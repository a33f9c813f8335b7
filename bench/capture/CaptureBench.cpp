// Timing program of Camrill.dll's capture engine, per 320x240 frame, against bare XviD on
// the same frames in the same run (blocks interleaved, medians of the blocks):
//   send:    the engine's capture tick (frame to the own buffer, encode, frame header,
//            chunks, transport) against a bare xvid_encore call
//   receive: the engine's datagrams to the user's frame buffer (parse, reassemble, decode
//            under its locks) against a bare xvid_decore of the same bitstream
//   latency: a frame written into VIDEOSHAREMEM until the remote user's update flag, with a
//            loopback transport (the frame is decoded when the next one begins)
// Prints "name value" lines; run_bench.sh adds the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/capture/RawXvid.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/CodecLock.h"
#include "video/capture/FrameAssembler.h"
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
constexpr int kFramesPerBlock = 20;
constexpr int kBlocks = 9;

class CollectingTransport : public CVideoExportTransport {
 public:
  int SendData(unsigned long, char* data, int length) override {
    datagrams.emplace_back(data, data + length);
    return length;
  }
  std::vector<std::vector<uint8_t>> datagrams;
};

class BenchSource : public CVideoDeviceBase {
 public:
  explicit BenchSource(CVideoDeviceMgr* manager) : CVideoDeviceBase(manager, kMediaPlayer, kWidth, kHeight) {}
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
  CUserBuffer remote(3, kWidth, kHeight, "QMZ");
  std::vector<uint8_t> output(kFrameBytes);
  CNamedMutex userListLock(CamrillNames::kUserListMutex);

  std::vector<double> engineSend, rawSend, engineReceive, rawReceive;
  for (int block = 0; block < kBlocks; ++block) {
    CaptureTest::CRawXvidEncoder rawEncoder(kWidth, kHeight);
    CaptureTest::CRawXvidDecoder rawDecoder(kWidth);
    CCodecLock decoder;
    decoder.Init(CxvidVideoCodec::kDecoder, kWidth, kHeight);
    CFrameAssembler assembler;
    double engineSendUs = 0, rawSendUs = 0, engineReceiveUs = 0, rawReceiveUs = 0;
    for (int i = 0; i < kFramesPerBlock; ++i) {
      const std::vector<uint8_t>& picture = pictures[(block * kFramesPerBlock + i) % pictures.size()];
      double t0 = NowUs();
      int rawSize = rawEncoder.Encode(picture.data());
      double t1 = NowUs();
      rawSendUs += t1 - t0;
      rawDecoder.Decode(rawEncoder.Output(), rawSize, output.data());
      rawReceiveUs += NowUs() - t1;

      transport.datagrams.clear();
      t0 = NowUs();
      source->StoreFrame(picture.data(), static_cast<uint32_t>(picture.size()));
      manager.CaptureTick();
      t1 = NowUs();
      engineSendUs += t1 - t0;
      // The receive path of one user's thread, without its spacing sleep.
      for (const auto& datagram : transport.datagrams) {
        ChunkFormat::Chunk chunk;
        if (!ChunkFormat::ParseChunk(datagram.data(), datagram.size(), &chunk)) continue;
        const uint8_t* encoded = nullptr;
        size_t bytes = 0;
        if (assembler.OnChunk(chunk, &encoded, &bytes)) {
          CNamedMutexGuard codecTurn(userListLock);
          if (remote.Lock(INFINITE)) {
            if (decoder.DecodeHeld(encoded, bytes, remote.GetBufferPtr(), remote.GetPixelBytes()) > 0) remote.SetbUpdate(1);
            remote.Unlock(0);
          }
          assembler.TakePending();
        }
      }
      engineReceiveUs += NowUs() - t1;
    }
    engineSend.push_back(engineSendUs / kFramesPerBlock);
    rawSend.push_back(rawSendUs / kFramesPerBlock);
    engineReceive.push_back(engineReceiveUs / kFramesPerBlock);
    rawReceive.push_back(rawReceiveUs / kFramesPerBlock);
  }
  engine.SetVideoTransport(nullptr);
  source.reset();
  engine.Terminate();
  std::printf("send_engine_us %.1f\n", Median(engineSend));
  std::printf("send_raw_encore_us %.1f\n", Median(rawSend));
  std::printf("receive_engine_us %.1f\n", Median(engineReceive));
  std::printf("receive_raw_decore_us %.1f\n", Median(rawReceive));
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
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(kBytes), L"VIDEOSHAREMEM");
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
  auto get = [&](size_t offset) { uint32_t v; std::memcpy(&v, view + offset, 4); return v; };
  auto put = [&](size_t offset, uint32_t v) { std::memcpy(view + offset, &v, 4); };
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
    if (waitFor([&] { return remote.IsUpdate() == 1; })) samples.push_back((NowUs() - start) / 1000.0);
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
