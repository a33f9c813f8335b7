// Timing program of Camrill.dll's capture engine, per 320x240 frame, against bare XviD on
// the same frames in the same run (blocks of ten frames with both sides interleaved, the
// median of the blocks' ratios). What is timed is the work each path does for a frame, with
// every step of the path in it, and no time a thread spends idle between frames:
//   send:    the source's store of a captured frame and the engine's capture tick (the frame
//            lock, "MutexLock" and "UserBuffer" in one wait, the copy into the own user's
//            frame buffer, the encode, the frame header, the chunks to the transport, the
//            releases) against a bare xvid_encore of the same picture; same XviD settings,
//            BGR in on both sides. The frames are driven back to back through the source and
//            the tick, as the capture thread's timer would drive them without its 142 ms
//            pause.
//   receive: the path a datagram takes, from the transport's call to the update flag in the
//            user's frame buffer, against a bare xvid_decore of the same encoded frame. It is
//            the time inside every ReciveData of the frame (the lookup, the copy into the
//            receiver's queue, its lock, the wake of a waiting receiver) plus the time the
//            receiver's thread is awake for the frame (parse, reassembly, the decode spacing
//            check, "MutexLock" and "UserBuffer" in one wait, the decode into the frame
//            buffer, the flag, the releases). The thread's time awake is measured from
//            outside: this program's import of SleepConditionVariableCS, where the receiver
//            waits for datagrams, notes when a thread leaves and enters that wait (the engine
//            is linked into this program). Frames are 75 ms apart, so the receiver's 70 ms
//            decode spacing never sleeps; a frame is decoded when the first datagram of the
//            next arrives, so each measure posts the rest of the frame's datagrams and the
//            first of the next one.
// Not counted: the pacing between frames, and the time between a wake and the woken thread
// running (the scheduler's, which a loaded machine stretches to milliseconds and a bare call
// on one thread never pays). Counted in full: every round trip to Wine's server that the
// named mutexes cost, whatever the load makes it cost; a received frame's first one comes
// after the 75 ms pause, when the server has gone idle and answers slower (the profile's
// "after_75ms" figure), while the send, back to back, finds it busy. Thread CPU time
// (GetThreadTimes) is not used: Wine counts it in 10 ms steps and leaves out the server's
// time for each mutex.
//   latency: a frame written into VIDEOSHAREMEM until the remote user's update flag, with a
//            loopback transport and the engine's own threads and pacing (wall time)
//   profile: one wait and release of a named mutex, the two taken in one wait and released,
//            each back to back and after the 75 ms pause a received frame follows; one frame
//            copy
// Prints "name value" lines; run_bench.sh adds the ratios.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BlockTimer.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ImportPatch.h"
#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/capture/RawXvid.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoDeviceBase.h"
#include "video/capture/VideoDeviceMgr.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoExportTransport.h"
#include "video/capture/VideoShareMem.h"
#include "video/capture/XvidInit.h"

namespace {

using Ombra::Bench::Median;
using Ombra::Bench::NowUs;
using Ombra::Bench::Percentile;
using Ombra::Bench::RatiosByRound;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
constexpr int kFramesPerBlock = 10;
constexpr int kBlocks = 15;
// Between two received frames: more than the receiver's 70 ms decode spacing.
constexpr double kFrameSpacingUs = 75000;
// Hang guards (us, idle; scaled by OMBRA_TIME_SCALE): of a received frame's decode and of a
// written frame's way to the remote user's flag.
constexpr double kFlagWaitUs = 2e6;
constexpr double kLatencyWaitUs = 5e6;

double GuardUs(double idleUs) { return idleUs * Ombra::TestSupport::TimeScale(); }
// The engine's receivers: the own user's and the remote user's.
constexpr LONG kReceivers = 2;

typedef std::vector<uint8_t> Bytes;

// Keeps the datagrams of the tick that runs on the bench's thread, in one flat buffer whose
// capacity stays: the transport's own cost (an allocation per datagram) must not count as
// the engine's. The capture thread's own timer also ticks (every 142 ms): should it take a
// stored frame first, its sends are counted apart and the run is refused.
class CollectingTransport : public CVideoExportTransport {
 public:
  CollectingTransport() : m_thread(GetCurrentThreadId()) {
    bytes.reserve(1 << 20);
    ends.reserve(1024);
  }
  int SendData(unsigned long, char* data, int length) override {
    if (GetCurrentThreadId() != m_thread) {
      InterlockedIncrement(&foreignSends);
      return length;
    }
    bytes.insert(bytes.end(), data, data + length);
    ends.push_back(bytes.size());
    return length;
  }
  void Clear() {
    bytes.clear();
    ends.clear();
  }
  // The collected datagrams, each on its own.
  std::vector<Bytes> Datagrams() const {
    std::vector<Bytes> datagrams;
    size_t begin = 0;
    for (size_t end : ends) {
      datagrams.emplace_back(bytes.begin() + begin, bytes.begin() + end);
      begin = end;
    }
    return datagrams;
  }
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;
  volatile LONG foreignSends = 0;

 private:
  DWORD m_thread;
};

class BenchSource : public CVideoDeviceBase {
 public:
  explicit BenchSource(CVideoDeviceMgr* manager)
      : CVideoDeviceBase(manager, kMediaPlayer, kWidth, kHeight) {}
  int Start() override { return 1; }
  int Stop() override { return 1; }
};

// The time the engine's receiver threads are awake: this program's import of
// SleepConditionVariableCS (the receivers' wait for datagrams) goes through Sleeping, which
// adds a thread's time since it last left the wait when it enters it again. One instance.
class ReceiverClock {
 public:
  ReceiverClock()
      : m_patch(L"kernel32.dll", "SleepConditionVariableCS",
                reinterpret_cast<const void*>(&Sleeping)) {
    s_clock = this;
  }
  ~ReceiverClock() { s_clock = nullptr; }
  ReceiverClock(const ReceiverClock&) = delete;
  ReceiverClock& operator=(const ReceiverClock&) = delete;

  bool IsActive() const { return m_patch.IsActive(); }
  double AwakeUs() const {
    return static_cast<double>(InterlockedCompareExchange64(&m_awakeTicks, 0, 0)) / kTicksPerUs;
  }
  LONG Waiting() const { return InterlockedCompareExchange(&m_waiting, 0, 0); }
  // Waits (sleeping) until every receiver waits for datagrams and done() holds.
  template <typename Done>
  bool WaitIdle(Done done) const {
    double start = NowUs();
    while (Waiting() < kReceivers || !done()) {
      if (NowUs() - start > GuardUs(kFlagWaitUs)) return false;
      Sleep(1);
    }
    return true;
  }

 private:
  static constexpr double kTicksPerUs = 1000;  // nanoseconds
  typedef BOOL(WINAPI* SleepFunction)(PCONDITION_VARIABLE, PCRITICAL_SECTION, DWORD);
  static SleepFunction Real() {
    static SleepFunction real = reinterpret_cast<SleepFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SleepConditionVariableCS")));
    return real;
  }
  static BOOL WINAPI Sleeping(PCONDITION_VARIABLE variable, PCRITICAL_SECTION section,
                              DWORD timeoutMs) {
    static thread_local double resumedUs = -1;  // -1: the thread's first wait
    ReceiverClock* clock = s_clock;
    if (clock == nullptr) return Real()(variable, section, timeoutMs);
    if (resumedUs >= 0) {
      InterlockedExchangeAdd64(&clock->m_awakeTicks,
                               static_cast<LONG64>((NowUs() - resumedUs) * kTicksPerUs));
    }
    InterlockedIncrement(&clock->m_waiting);
    BOOL result = Real()(variable, section, timeoutMs);
    InterlockedDecrement(&clock->m_waiting);
    resumedUs = NowUs();
    return result;
  }
  static ReceiverClock* volatile s_clock;
  mutable volatile LONG64 m_awakeTicks = 0;
  mutable volatile LONG m_waiting = 0;
  Ombra::TestSupport::CImportPatch m_patch;
};
ReceiverClock* volatile ReceiverClock::s_clock = nullptr;

// The encoded frame in a frame's datagrams: their chunks joined, less the frame header.
Bytes EncodedFrame(const std::vector<Bytes>& datagrams) {
  Bytes framed;
  for (const Bytes& datagram : datagrams) {
    ChunkFormat::Chunk chunk;
    if (ChunkFormat::ParseChunk(datagram.data(), datagram.size(), &chunk))
      framed.insert(framed.end(), chunk.data, chunk.data + chunk.length);
  }
  if (framed.size() < ChunkFormat::kFrameHeaderBytes) return Bytes();
  return Bytes(framed.begin() + ChunkFormat::kFrameHeaderBytes, framed.end());
}

bool SendAndReceive(const std::vector<Bytes>& pictures) {
  ReceiverClock clock;
  if (!clock.IsActive()) {
    std::printf("receive: the receivers' wait could not be watched\n");
    return false;
  }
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
  Bytes output(kFrameBytes);
  bool ok = true;

  // Send, back to back. Both sides keep their encoders across blocks, as the engine does.
  // Block -1 warms up; each engine frame's datagrams are kept for the receive part.
  const int frames = (kBlocks + 1) * kFramesPerBlock;
  std::vector<std::vector<Bytes>> sent;
  std::vector<double> engineSend, rawSend;
  {
    CaptureTest::CRawXvidEncoder rawEncoder(kWidth, kHeight);
    auto tick = [&](const Bytes& picture) {
      transport.Clear();
      double t0 = NowUs();
      source->StoreFrame(picture.data(), static_cast<uint32_t>(picture.size()));
      manager.CaptureTick();
      double us = NowUs() - t0;
      sent.push_back(transport.Datagrams());
      return us;
    };
    for (int block = -1; block < kBlocks; ++block) {
      double engineUs = 0, rawUs = 0;
      for (int i = 0; i < kFramesPerBlock; ++i) {
        const Bytes& picture = pictures[((block + 1) * kFramesPerBlock + i) % pictures.size()];
        auto raw = [&] {
          double t0 = NowUs();
          rawEncoder.Encode(picture.data());
          rawUs += NowUs() - t0;
        };
        // Which side goes first (and finds the picture in the cache) alternates by block.
        if (block % 2 == 0) raw();
        engineUs += tick(picture);
        if (block % 2 != 0) raw();
      }
      if (block < 0) continue;
      engineSend.push_back(engineUs / kFramesPerBlock);
      rawSend.push_back(rawUs / kFramesPerBlock);
    }
    tick(pictures[frames % pictures.size()]);  // its first datagram ends the last measure
  }
  for (const std::vector<Bytes>& frame : sent) ok = ok && !frame.empty();
  if (!ok || transport.foreignSends != 0) {
    std::printf("send: the capture thread's own tick took a stored frame; run again\n");
    ok = false;
  }

  // Receive, one frame every 75 ms; the bare decoder takes the same encoded frames.
  std::vector<double> engineReceive, rawReceive, postUs, awakeUs;
  if (ok && !clock.WaitIdle([] { return true; })) {
    std::printf("receive: the receivers were not seen waiting in SleepConditionVariableCS\n");
    ok = false;
  }
  if (ok) {
    CaptureTest::CRawXvidDecoder rawDecoder(kWidth);
    auto post = [&](const Bytes& datagram) {
      double t0 = NowUs();
      engine.ReciveData(2, reinterpret_cast<char*>(const_cast<uint8_t*>(datagram.data())),
                        static_cast<int>(datagram.size()));
      return NowUs() - t0;
    };
    // The stream's first datagram; the measures below post every later one.
    post(sent[0][0]);
    double lastFlagUs = NowUs();
    for (int block = -1; ok && block < kBlocks; ++block) {
      double engineUs = 0, rawUs = 0, blockPostUs = 0, blockAwakeUs = 0;
      for (int i = 0; ok && i < kFramesPerBlock; ++i) {
        const int k = (block + 1) * kFramesPerBlock + i;
        const Bytes encoded = EncodedFrame(sent[k]);
        auto raw = [&] {
          double t0 = NowUs();
          rawDecoder.Decode(encoded.data(), static_cast<int>(encoded.size()), output.data());
          rawUs += NowUs() - t0;
        };
        if (block % 2 == 0) raw();
        while (NowUs() - lastFlagUs < kFrameSpacingUs) Sleep(1);
        remote.SetbUpdate(0);
        double awake0 = clock.AwakeUs();
        double posting = 0;
        for (size_t d = 1; d < sent[k].size(); ++d) posting += post(sent[k][d]);
        posting += post(sent[k + 1][0]);
        ok = clock.WaitIdle([&] { return remote.IsUpdate() == 1; });
        lastFlagUs = NowUs();
        double awake = clock.AwakeUs() - awake0;
        if (!ok)
          std::printf("receive: frame %d not decoded within %.0f s\n", k,
                      GuardUs(kFlagWaitUs) / 1e6);
        if (ok && awake <= 0) std::printf("receive: the receiver's wake was not seen\n");
        ok = ok && awake > 0;
        blockPostUs += posting;
        blockAwakeUs += awake;
        engineUs += posting + awake;
        if (block % 2 != 0) raw();
      }
      if (!ok || block < 0) continue;
      engineReceive.push_back(engineUs / kFramesPerBlock);
      rawReceive.push_back(rawUs / kFramesPerBlock);
      postUs.push_back(blockPostUs / kFramesPerBlock);
      awakeUs.push_back(blockAwakeUs / kFramesPerBlock);
    }
  }

  // Where the engine's time goes beside XviD: named mutexes (a round trip each to Wine's
  // server), back to back and after a received frame's pause, and one frame copy.
  CNamedMutex userListLock(CamrillNames::kUserListMutex);
  CNamedMutex bufferLock(CamrillNames::kUserBufferMutex);
  auto pair = [&] {
    double t0 = NowUs();
    userListLock.Lock();
    userListLock.Unlock();
    return NowUs() - t0;
  };
  auto both = [&] {
    double t0 = NowUs();
    { CNamedMutexesGuard held({&userListLock, &bufferLock}); }
    return NowUs() - t0;
  };
  std::vector<double> lockPairs, lockBoth, lockBothPaused, frameCopies;
  for (int i = 0; i < kBlocks * kFramesPerBlock; ++i) {
    lockPairs.push_back(pair());
    lockBoth.push_back(both());
    double t0 = NowUs();
    std::memcpy(remote.GetBufferPtr(), pictures[i % pictures.size()].data(), kFrameBytes);
    frameCopies.push_back(NowUs() - t0);
  }
  for (int i = 0; i < 20; ++i) {
    Sleep(static_cast<DWORD>(kFrameSpacingUs / 1000));
    lockBothPaused.push_back(both());
  }
  engine.SetVideoTransport(nullptr);
  source.reset();
  engine.Terminate();
  if (!ok) return false;
  // Each block holds both sides' frames interleaved, so its ratio is measured under one load;
  // the median of the blocks' ratios is the figure that a busy machine moves least.
  std::printf("send_ratio_block_median %.3f\n", RatiosByRound(engineSend, rawSend).median);
  std::printf("receive_ratio_block_median %.3f\n", RatiosByRound(engineReceive, rawReceive).median);
  std::printf("send_engine_us %.1f\n", Median(engineSend));
  std::printf("send_raw_encore_us %.1f\n", Median(rawSend));
  std::printf("receive_engine_us %.1f\n", Median(engineReceive));
  std::printf("receive_engine_recivedata_us %.1f\n", Median(postUs));
  std::printf("receive_engine_thread_awake_us %.1f\n", Median(awakeUs));
  std::printf("receive_raw_decore_us %.1f\n", Median(rawReceive));
  std::printf("named_mutex_wait_release_us %.1f\n", Median(lockPairs));
  std::printf("two_named_mutexes_one_wait_us %.1f\n", Median(lockBoth));
  std::printf("two_named_mutexes_one_wait_after_75ms_us %.1f\n", Median(lockBothPaused));
  std::printf("frame_copy_us %.1f\n", Median(frameCopies));
  return true;
}

class LoopbackTransport : public CVideoExportTransport {
 public:
  int SendData(unsigned long uin, char* data, int length) override {
    GetVideoEngine().ReciveData(uin, data, length);
    return length;
  }
};

void Latency(const std::vector<Bytes>& pictures) {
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
      if (NowUs() - start > GuardUs(kLatencyWaitUs)) return false;
      Sleep(1);
    }
    return true;
  };
  uint32_t sequence = 0;
  auto write = [&](const Bytes& picture) {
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
  std::vector<Bytes> pictures;
  for (uint32_t seed = 0; seed < 40; ++seed) pictures.push_back(CaptureTest::Picture(seed));
  if (!SendAndReceive(pictures)) return 1;
  Latency(pictures);
  return 0;
}
