// The engine as its callers drive it: users, sources, the send path and the receive path,
// through the exported facade and the device manager behind it. Each case runs in its own
// process (the manager is process-wide) and ends with Terminate.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/capture/VolBuilder.h"
#include "tests/support/HandleCount.h"
#include "tests/support/ImportPatch.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoDeviceBase.h"
#include "video/capture/VideoDeviceMgr.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoExportTransport.h"
#include "video/capture/VideoReceiver.h"
#include "video/capture/XvidCodec.h"

namespace EngineTestCases {
using namespace CaptureTest;

class RecordingTransport : public CVideoExportTransport {
 public:
  int SendData(unsigned long uin, char* data, int length) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sent.push_back({uin, std::vector<uint8_t>(data, data + length)});
    return length;
  }
  std::vector<unsigned long> Users() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<unsigned long> users;
    for (const auto& s : m_sent) users.push_back(s.uin);
    return users;
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sent.size();
  }

 private:
  struct Datagram {
    unsigned long uin;
    std::vector<uint8_t> bytes;
  };
  std::mutex m_lock;
  std::vector<Datagram> m_sent;
};

// Hands every datagram straight back to the engine as received from the target user.
class LoopbackTransport : public CVideoExportTransport {
 public:
  int SendData(unsigned long uin, char* data, int length) override {
    GetVideoEngine().ReciveData(uin, data, length);
    return length;
  }
};

// A frame source the test fills itself, registered before the engine's own.
class TestSource : public CVideoDeviceBase {
 public:
  explicit TestSource(CVideoDeviceMgr* manager)
      : CVideoDeviceBase(manager, kMediaPlayer, kWidth, kHeight) {}
  int Start() override { return 1; }
  int Stop() override { return 1; }
};

// Tells when one thread is about to block in WaitForSingleObject: the test's stand-in for
// WaitForSingleObject sets an event before that thread's first wait that would not return at
// once. The capture engine is linked into this program, so its calls come here.
class BlockedWaitWatch {
 public:
  BlockedWaitWatch()
      : m_blocked(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_patch(L"kernel32.dll", "WaitForSingleObject", reinterpret_cast<const void*>(&Wait)) {
    s_watch = this;
  }
  ~BlockedWaitWatch() {
    s_watch = nullptr;
    CloseHandle(m_blocked);
  }
  BlockedWaitWatch(const BlockedWaitWatch&) = delete;
  BlockedWaitWatch& operator=(const BlockedWaitWatch&) = delete;
  bool IsActive() const { return m_patch.IsActive(); }
  void Watch(DWORD threadId) { m_thread = threadId; }
  bool WaitBlocked(DWORD timeoutMs) { return Real()(m_blocked, timeoutMs) == WAIT_OBJECT_0; }

 private:
  typedef DWORD(WINAPI* WaitFunction)(HANDLE, DWORD);
  static WaitFunction Real() {
    static WaitFunction real = reinterpret_cast<WaitFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WaitForSingleObject")));
    return real;
  }
  static DWORD WINAPI Wait(HANDLE handle, DWORD timeoutMs) {
    BlockedWaitWatch* watch = s_watch;
    if (watch == nullptr || GetCurrentThreadId() != watch->m_thread)
      return Real()(handle, timeoutMs);
    // A wait that succeeds at once has taken what it waited for: its result stands.
    DWORD now = Real()(handle, 0);
    if (now != WAIT_TIMEOUT || timeoutMs == 0) return now;
    SetEvent(watch->m_blocked);
    return Real()(handle, timeoutMs);
  }
  static BlockedWaitWatch* volatile s_watch;
  HANDLE m_blocked;
  volatile DWORD m_thread = 0;
  Ombra::TestSupport::CImportPatch m_patch;
};
BlockedWaitWatch* volatile BlockedWaitWatch::s_watch = nullptr;

size_t ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  size_t count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

class VideoEngineTest : public ::testing::Test {
 protected:
  void TearDown() override { GetVideoEngine().Terminate(); }
  CVideoDeviceMgr& Manager() { return *CVideoDeviceMgr::Instance(); }
  bool MappingExists(unsigned long uin) {
    char name[64];
    std::snprintf(name, sizeof(name), "QMZ_UserBuffer%lu", uin);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (mapping) CloseHandle(mapping);
    return mapping != nullptr;
  }
};

TEST_F(VideoEngineTest, AddingAUserTwiceChangesNothingAndDeletingRemovesBufferAndReceiver) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  size_t threads = Manager().ThreadCount();
  EXPECT_EQ(1, engine.AddUser(7));
  EXPECT_EQ(0, Manager().AddUser(7));
  EXPECT_EQ(threads + 1, Manager().ThreadCount());
  EXPECT_TRUE(MappingExists(7));
  EXPECT_EQ(1, Manager().DeleteUser(7));
  EXPECT_EQ(threads, Manager().ThreadCount());
  EXPECT_FALSE(MappingExists(7));
  EXPECT_EQ(0, Manager().DeleteUser(7));
}

// A capture tick holds "MutexLock" while it encodes and then takes the manager's lock. Adding
// a user must never wait for "MutexLock" (its receiver's decoder takes it) while holding the
// manager's lock, or the two wait for each other.
TEST_F(VideoEngineTest, AddingAUserWhileMutexLockIsHeldLeavesTheManagersLockFree) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  CNamedMutex userList(CamrillNames::kUserListMutex);
  ASSERT_TRUE(userList.Lock(HangGuardMs(5000)));  // as a tick that encodes
  BlockedWaitWatch watch;
  ASSERT_TRUE(watch.IsActive());
  HANDLE adder = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD { return static_cast<DWORD>(CVideoDeviceMgr::Instance()->AddUser(7)); },
      nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(nullptr, adder);
  watch.Watch(GetThreadId(adder));
  ResumeThread(adder);
  // The adder waits for "MutexLock" (its receiver's decoder), the one wait that blocks it.
  ASSERT_TRUE(watch.WaitBlocked(HangGuardMs(10000)));
  // What the tick does next: a call that takes the manager's lock, on a thread of its own so
  // that a deadlock shows as the hang guard giving up.
  HANDLE looker = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD { return static_cast<DWORD>(CVideoDeviceMgr::Instance()->ThreadCount()); },
      nullptr, 0, nullptr);
  ASSERT_NE(nullptr, looker);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(looker, HangGuardMs(5000)));
  userList.Unlock();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(looker, HangGuardMs(10000)));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(adder, HangGuardMs(10000)));
  DWORD added = 0;
  GetExitCodeThread(adder, &added);
  EXPECT_EQ(1u, added);
  CloseHandle(looker);
  CloseHandle(adder);
}

TEST_F(VideoEngineTest, ASecondInitIsRefusedAndStartsNoThreads) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  EXPECT_EQ(2u, Manager().ThreadCount());
  size_t threads = ThreadsOfThisProcess();
  engine.Init(2, 160, 120, nullptr, "");
  EXPECT_EQ(threads, ThreadsOfThisProcess());
}

TEST_F(VideoEngineTest, WithoutACameraCaptureStaysOffAndDeviceNamesAreNull) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  EXPECT_EQ(0, engine.GetVideoCapCount());
  for (int index : {-1, 0, 1, 255, 256})
    EXPECT_EQ(nullptr, engine.GetVideoCapDevNames(index)) << index;
  EXPECT_EQ(0, Manager().StartVideoCapture(1));
  EXPECT_EQ(0, engine.IsVideoCapInit());
  EXPECT_FALSE(engine.ShowVideoSpecifyPropertyPages(nullptr));
}

TEST_F(VideoEngineTest, SwitchingToAMissingSourceSelectsNone) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  EXPECT_EQ(0, engine.SwitchDevice(2));
  EXPECT_EQ(0, Manager().CurrentSourceType());
  engine.StartMediaPlayer(1);
  EXPECT_EQ(2, Manager().CurrentSourceType());
  engine.SwitchDevice(1);
  EXPECT_EQ(0, Manager().CurrentSourceType());
  engine.SwitchDevice(2);
  EXPECT_EQ(2, Manager().CurrentSourceType());
  engine.StartMediaPlayer(0);
  EXPECT_EQ(0, Manager().CurrentSourceType());
}

TEST_F(VideoEngineTest, SetDefaultCapWritesTheSettingsFileAndAnOverlongPathIsRefused) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  char path[MAX_PATH];
  std::snprintf(path, sizeof(path), "%ls\\camrill-%lu.ini", folder, GetCurrentProcessId());
  DeleteFileA(path);
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, path);
  EXPECT_EQ(0, engine.SetDefaultCap(2));
  EXPECT_EQ(2u, GetPrivateProfileIntA("AVSetting", "VideoDev", 0, path));
  DeleteFileA(path);
  engine.Terminate();

  std::string longPath = std::string(path) + std::string(300, 'x');
  engine.Init(1, kWidth, kHeight, nullptr, longPath.c_str());
  engine.SetDefaultCap(3);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(longPath.substr(0, 255).c_str()));
}

class EngineSending : public VideoEngineTest {
 protected:
  void SetUp() override {
    CVideoEngine& engine = GetVideoEngine();
    engine.Init(5, kWidth, kHeight, nullptr, "");
    engine.AddUser(5);
    engine.AddUser(9);
    m_source.reset(new TestSource(&Manager()));
    engine.StartMediaPlayer(1);  // current source type 2: the test source is found first
  }
  void TearDown() override {
    GetVideoEngine().SetVideoTransport(nullptr);
    m_source.reset();
    VideoEngineTest::TearDown();
  }
  // Offers one frame and runs a tick; the frame is consumed when this returns.
  void Offer(const std::vector<uint8_t>& frame) {
    m_source->StoreFrame(frame.data(), static_cast<uint32_t>(frame.size()));
    Manager().CaptureTick();
  }
  std::unique_ptr<TestSource> m_source;
};

TEST_F(EngineSending, FramesGoToChosenUsersButNeverTheOwnOne) {
  RecordingTransport transport;
  GetVideoEngine().SetVideoTransport(&transport);
  GetVideoEngine().SendAll(1);
  Offer(Picture(1));
  ASSERT_GT(transport.Count(), 0u);
  for (unsigned long uin : transport.Users()) EXPECT_EQ(9u, uin);
  EXPECT_EQ(1u, Manager().FrameCounter());

  CUserBuffer own(5, kWidth, kHeight, "QMZ");
  EXPECT_EQ(1, own.IsUpdate());
  EXPECT_EQ(0, std::memcmp(Picture(1).data(), own.GetBufferPtr(), kFrameBytes));

  GetVideoEngine().SendUser(9, 0);
  size_t before = transport.Count();
  Offer(Picture(2));
  EXPECT_EQ(before, transport.Count());
  EXPECT_EQ(2u, Manager().FrameCounter());
}

TEST_F(EngineSending, WithoutATransportNothingIsSentAndTheCounterStays) {
  GetVideoEngine().SendAll(1);
  Offer(Picture(1));
  EXPECT_EQ(0u, Manager().FrameCounter());
}

TEST_F(EngineSending, AFrameTooLargeForTheDatagramsIsDropped) {
  RecordingTransport transport;
  GetVideoEngine().SetVideoTransport(&transport);
  GetVideoEngine().SendAll(1);
  Offer(Noise(9));
  EXPECT_EQ(0u, transport.Count());
  EXPECT_EQ(0u, Manager().FrameCounter());
  Offer(Picture(1));
  EXPECT_GT(transport.Count(), 0u);
}

// Without an own frame buffer a tick writes nothing under "UserBuffer" and so does not wait
// for it: a reader in another process that holds it does not hold up the sending.
TEST_F(VideoEngineTest, ATickWithoutAnOwnFrameBufferDoesNotWaitForUserBuffer) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(5, kWidth, kHeight, nullptr, "");
  engine.AddUser(9);  // the own user, 5, has no frame buffer
  std::unique_ptr<TestSource> source(new TestSource(&Manager()));
  engine.StartMediaPlayer(1);  // current source type 2: the test source is found first
  RecordingTransport transport;
  engine.SetVideoTransport(&transport);
  engine.SendAll(1);
  const std::string name = "camrill-hold-" + std::to_string(GetCurrentProcessId());
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (name + "-held").c_str());
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str());
  HANDLE reader = StartPeer(L"holdbuffer " + std::wstring(name.begin(), name.end()));
  ASSERT_NE(nullptr, reader);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, HangGuardMs(15000)));
  // The tick runs on a thread of its own, so that a tick that waits can be let go.
  struct Offer {
    TestSource* source;
    CVideoDeviceMgr* manager;
    std::vector<uint8_t> frame;
  } offer = {source.get(), &Manager(), Picture(1)};
  HANDLE ticker = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        Offer* offer = static_cast<Offer*>(context);
        offer->source->StoreFrame(offer->frame.data(), static_cast<uint32_t>(offer->frame.size()));
        offer->manager->CaptureTick();
        return 0;
      },
      &offer, 0, nullptr);
  ASSERT_NE(nullptr, ticker);
  DWORD ticked = WaitForSingleObject(ticker, HangGuardMs(10000));
  SetEvent(release);
  WaitForSingleObject(ticker, INFINITE);
  CloseHandle(ticker);
  EXPECT_EQ(WAIT_OBJECT_0, ticked) << "the tick waited for the reader's \"UserBuffer\"";
  EXPECT_GT(transport.Count(), 0u);
  EXPECT_EQ(0, WaitPeer(reader));
  CloseHandle(held);
  CloseHandle(release);
  engine.SetVideoTransport(nullptr);
  source.reset();
}

TEST_F(VideoEngineTest, FramesOfAWriterProcessReachTheRemoteUserThroughALoopback) {
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  engine.AddUser(1);
  engine.AddUser(2);
  LoopbackTransport loopback;
  engine.SetVideoTransport(&loopback);
  engine.SendUser(2, 1);
  // The shared-memory source alone, with no camera, produces frames.
  engine.StartMediaPlayer(1);
  HANDLE writer = StartPeer(L"writer 12 still");
  CUserBuffer remote(2, kWidth, kHeight, "QMZ");
  bool decoded = WaitUntil([&] { return remote.IsUpdate() == 1; });
  EXPECT_EQ(0, WaitPeer(writer));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(1, remote.Lock(HangGuardMs(1000)));
  double psnr = Psnr(Picture(0).data(), static_cast<uint8_t*>(remote.GetBufferPtr()), kFrameBytes);
  remote.Unlock(0);
  EXPECT_GT(psnr, 30.0);
  CUserBuffer own(1, kWidth, kHeight, "QMZ");
  EXPECT_EQ(1, own.IsUpdate());
  engine.SetVideoTransport(nullptr);
}

// ---- receivers

std::vector<std::vector<uint8_t>> EncodeDatagrams(int frames) {
  CxvidVideoCodec encoder;
  encoder.Init(kWidth, kHeight, CxvidVideoCodec::kEncoder);
  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<uint8_t> framed(ChunkFormat::kMaxFramedBytes);
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<uint8_t> picture = Picture(frame);
    const uint8_t* encoded = nullptr;
    bool key = false;
    int size = encoder.Encode(picture.data(), &encoded, &key);
    ChunkFormat::WriteFrameHeader(framed.data(), key, frame, size);
    std::memcpy(framed.data() + 16, encoded, size);
    ChunkFormat::ForEachDatagram(framed.data(), 16 + size, frame,
                                 [&](const uint8_t* d, size_t n, uint32_t, uint16_t, size_t) {
                                   datagrams.emplace_back(d, d + n);
                                 });
  }
  return datagrams;
}

TEST(VideoReceiver, DecodesAreAtLeast70msApartHoweverFastFramesArrive) {
  CUserBuffer buffer(31, kWidth, kHeight, "QMZ");
  CVideoReceiver receiver(31, &buffer, kWidth, kHeight, false);
  ASSERT_TRUE(receiver.Start());
  for (const auto& d : EncodeDatagrams(5))
    receiver.Post(reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()));
  // Frames 0 to 3 are decoded as the next ones begin.
  ASSERT_TRUE(WaitUntil([&] { return receiver.DecodedFrames() >= 4; }));
  std::vector<uint64_t> starts = receiver.RecentDecodeStarts();
  ASSERT_EQ(4u, starts.size());
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 70u) << i;
  receiver.Stop();
}

TEST(VideoReceiver, AFullQueueDropsTheOldestDatagrams) {
  CUserBuffer buffer(32, kWidth, kHeight, "QMZ");
  CVideoReceiver receiver(32, &buffer, kWidth, kHeight, false);
  ASSERT_TRUE(receiver.Start());
  auto post = [&](const std::vector<uint8_t>& d) {
    receiver.Post(reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()));
  };
  // Holding "MutexLock" stops the receiver in its first decode, that of the first stream's
  // key frame, which begins when the next frame's first datagram arrives.
  CNamedMutex codecTurn(CamrillNames::kUserListMutex);
  codecTurn.Lock();
  std::vector<std::vector<uint8_t>> stream = EncodeDatagrams(2);
  for (const auto& d : stream) {
    post(d);
    ChunkFormat::Chunk chunk;
    if (ChunkFormat::ParseChunk(d.data(), d.size(), &chunk) && chunk.frameNumber == 1) break;
  }
  ASSERT_TRUE(WaitUntil([&] { return receiver.RecentDecodeStarts().size() == 1; }));
  // A flood of junk, then a whole stream again (its key frame and the next frame's start):
  // only the oldest may go, so the newest stream is still there when the decode ends.
  const size_t flood = 600;
  std::vector<uint8_t> junk(30, 0xEE);
  for (size_t i = 0; i < flood; ++i) post(junk);
  size_t newest = 0;
  for (const auto& d : stream) {
    post(d);
    ++newest;
  }
  EXPECT_EQ(flood + newest - CVideoReceiver::kMaxQueued, receiver.DroppedDatagrams());
  codecTurn.Unlock();
  EXPECT_TRUE(WaitUntil([&] { return receiver.DecodedFrames() == 2; }));
  receiver.Stop();
  EXPECT_EQ(2u, receiver.DecodedFrames());
}

TEST(VideoReceiver, HostileDatagramsLeaveTheBufferUntouched) {
  CUserBuffer buffer(33, kWidth, kHeight, "QMZ");
  CVideoReceiver receiver(33, &buffer, kWidth, kHeight, false);
  ASSERT_TRUE(receiver.Start());
  // A key frame whose encoded bytes are noise, then the next frame's start.
  std::vector<uint8_t> framed(16 + 3000);
  ChunkFormat::WriteFrameHeader(framed.data(), true, 0, 3000);
  std::vector<uint8_t> noise = Noise(4, 3000);
  std::memcpy(framed.data() + 16, noise.data(), noise.size());
  std::vector<std::vector<uint8_t>> datagrams;
  auto collect = [&](const uint8_t* d, size_t n, uint32_t, uint16_t, size_t) {
    datagrams.emplace_back(d, d + n);
  };
  ChunkFormat::ForEachDatagram(framed.data(), framed.size(), 0, collect);
  ChunkFormat::WriteFrameHeader(framed.data(), false, 1, 3000);
  ChunkFormat::ForEachDatagram(framed.data(), framed.size(), 1, collect);
  for (const auto& d : datagrams)
    receiver.Post(reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()));
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::vector<uint8_t> junk = Noise(seed, 14 + seed % 40);
    receiver.Post(reinterpret_cast<const char*>(junk.data()), static_cast<int>(junk.size()));
  }
  receiver.Stop();
  EXPECT_EQ(0, buffer.IsUpdate());
}

// The most memory the process has held so far, in bytes.
size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PeakWorkingSetSize;
}

TEST(VideoReceiver, APeersVolOfAnotherSizeIsRefusedBeforeXvidAllocatesForIt) {
  CUserBuffer buffer(34, kWidth, kHeight, "QMZ");
  CVideoReceiver receiver(34, &buffer, kWidth, kHeight, false);
  ASSERT_TRUE(receiver.Start());
  const std::vector<uint8_t> own = EncodedKeyFrame(7);
  ASSERT_FALSE(own.empty());
  // Sizes that alternate: each would have XviD resize its buffers (8191 x 8191 is ~850 MB).
  const uint32_t sides[] = {8191, 640, 8191, 16, 8191, 1024};
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t side : sides) {
    frames.push_back(own);
    VolTest::VolFields vol;
    vol.width = vol.height = side;
    std::vector<uint8_t> hostile = VolTest::BuildVol(vol);
    hostile.insert(hostile.end(), own.begin(), own.end());
    frames.push_back(hostile);
  }
  frames.push_back(own);
  frames.push_back(own);  // its start has the frame before it decoded

  const size_t before = PeakMemory();
  std::vector<uint8_t> framed(ChunkFormat::kMaxFramedBytes);
  for (uint32_t number = 0; number < frames.size(); ++number) {
    const std::vector<uint8_t>& frame = frames[number];
    ChunkFormat::WriteFrameHeader(framed.data(), true, number, frame.size());
    std::memcpy(framed.data() + 16, frame.data(), frame.size());
    ChunkFormat::ForEachDatagram(framed.data(), 16 + frame.size(), number,
                                 [&](const uint8_t* d, size_t n, uint32_t, uint16_t, size_t) {
                                   receiver.Post(reinterpret_cast<const char*>(d),
                                                 static_cast<int>(n));
                                 });
  }
  // Every frame of its own size is decoded, the hostile ones between them included.
  const uint32_t ownFrames = static_cast<uint32_t>(std::size(sides)) + 1;
  ASSERT_TRUE(WaitUntil([&] { return receiver.DecodedFrames() >= ownFrames; }));
  receiver.Stop();
  EXPECT_EQ(ownFrames, receiver.DecodedFrames());
  EXPECT_LT(PeakMemory(), before + 32u * 1024u * 1024u);
}

// ---- lifetimes

TEST(EngineSoak, StartStopAndUsersWhileFramesFlowLeaveNoThreadOrHandle) {
  CVideoEngine& engine = GetVideoEngine();
  LoopbackTransport loopback;
  auto cycle = [&](int round) {
    engine.Init(1, kWidth, kHeight, nullptr, "");
    engine.AddUser(1);
    engine.SetVideoTransport(&loopback);
    engine.StartMediaPlayer(1);
    for (unsigned long uin = 2; uin < 6; ++uin) {
      engine.AddUser(uin);
      engine.SendUser(uin, 1);
    }
    std::vector<std::vector<uint8_t>> datagrams = EncodeDatagrams(3);
    for (const auto& d : datagrams)
      engine.ReciveData(3, reinterpret_cast<char*>(const_cast<uint8_t*>(d.data())),
                        static_cast<int>(d.size()));
    engine.DeleteUser(3);
    engine.StartMediaPlayer(round % 2);
    engine.DeleteUser(4);
    engine.Terminate();
  };
  cycle(0);  // the first round loads what stays loaded
  size_t threads = ThreadsOfThisProcess();
  long handles = Ombra::TestSupport::HandleCount();
  ASSERT_GT(handles, 0);
  HANDLE writer = StartPeer(L"writer 40 moving");
  DWORD start = GetTickCount();
  for (int round = 1; GetTickCount() - start < 3000; ++round) cycle(round);
  TerminateProcess(writer, 0);
  CloseHandle(writer);
  EXPECT_EQ(threads, ThreadsOfThisProcess());
  EXPECT_LE(Ombra::TestSupport::HandleCount(), handles + 2);
}

}  // namespace EngineTestCases
