// A host's own message loop keeps turning while a game program or a server sends without
// pause for 20 s: the module never holds the owner thread inside one dispatched message for
// long, also when nothing else waits in the thread's queue. Each callback does a little work,
// as a room client decoding a message does, so the owner thread is the slower side.
// What a dispatch holds is counted, not clocked: each callback spends its work on the wall
// clock, so a dispatch that ran n callbacks held the thread for at least n times that work,
// and a busy machine can only lower n. Clocks cannot tell: the thread's run time comes from
// Wine in 10 ms ticks of the kernel's accounting (a dispatch of 3 ms of run time was read as
// 20 ms), and on a virtual machine that reports no steal time the thread's run time, like
// the wall time, takes in time in which its code did not run (a pipe round trip between two
// native processes, a few microseconds of code, was charged 7 ms of run time at load 16).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostmodules/network/ChannelFixture.h"
#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "tests/peers/logicserver/LogicServerPeer.h"

namespace FloodTestCases {
using namespace Ombra;
using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::INetworkConnection;
using Client::Utility::ISharedMemoryListener;

namespace {

constexpr DWORD kFloodMs = 20000;
// ms, idle: a hang guard of what follows the flood (its last deliveries: up to 6 s), scaled
// by OMBRA_TIME_SCALE; the flood itself lasts its time whatever the load.
constexpr DWORD kAfterFloodGuardMs = 90000;
constexpr DWORD kHangGuardMs = kFloodMs + kAfterFloodGuardMs;
// Longer than this inside one dispatch, and a user sees the host stop.
constexpr double kLongestDispatchMs = 50;
// Work per callback: a little, so that the game's messages wait for the owner thread; and
// much, so that a batch of a few callbacks already takes longer than the host may wait.
constexpr double kLightWorkUs = 50;
constexpr double kHeavyWorkUs = 5000;
constexpr uint32_t kRoomChannelSize = 0x200000;
constexpr uint16_t kGameData = 0x601;
constexpr uint16_t kGameStreamEnd = 0x602;
constexpr uint16_t kServerData = 0x2106;
constexpr uint16_t kServerEnd = 0x2107;
// Frames small enough that the socket's buffers hold more than a batch of them, so a dispatch
// that ignored its time would run the whole batch.
constexpr size_t kServerFrameBody = 4 * 1024;

double NowMs() {
  static const double ticksPerMs = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart / 1000.0;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart / ticksPerMs;
}

// Spends us of wall time, however often the thread waits for a core meanwhile.
void Work(double us) {
  const double until = NowMs() + us / 1000;
  while (NowMs() < until) {
  }
}

struct DispatchCounts {
  uint32_t mostCallbacks = 0;  // callbacks run inside one dispatch, at most
  uint32_t callbacks = 0;      // callbacks run inside the dispatches of this pump
  unsigned long dispatched = 0;
};

// A host's loop: one message per turn, counting the callbacks each dispatch ran; between
// turns it looks at done() and, when its queue is empty, waits as a host waits on its own
// handles.
DispatchCounts PumpCountingEachDispatch(const uint32_t& received,
                                        const std::function<bool()>& done) {
  DispatchCounts counts;
  const ULONGLONG deadline =
      GetTickCount64() + kFloodMs + TestSupport::HangGuardMs(kAfterFloodGuardMs);
  while (!done() && GetTickCount64() < deadline) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&message);
    const uint32_t before = received;
    DispatchMessageW(&message);
    const uint32_t ran = received - before;
    if (ran > counts.mostCallbacks) counts.mostCallbacks = ran;
    counts.callbacks += ran;
    ++counts.dispatched;
  }
  return counts;
}

uint16_t IdOf(const uint8_t* bytes, uint32_t length) {
  return length >= 8 ? static_cast<uint16_t>(bytes[6] | (bytes[7] << 8)) : 0;
}

uint32_t SequenceOf(const uint8_t* bytes, uint32_t length) {
  if (length < 20) return 0xFFFFFFFFu;
  return (static_cast<uint32_t>(bytes[16]) << 24) | (static_cast<uint32_t>(bytes[17]) << 16) |
         (static_cast<uint32_t>(bytes[18]) << 8) | bytes[19];
}

class FloodRecorder : public ISharedMemoryListener, public IBaseProtocolEvent, public IProtocol {
 public:
  explicit FloodRecorder(double workUs = kLightWorkUs) : m_workUs(workUs) {}

  // Game channel: numbered messages, then the end.
  void OnData(const uint8_t* bytes, uint32_t length) override {
    if (IdOf(bytes, length) == kGameStreamEnd) {
      ended = true;
      return;
    }
    if (SequenceOf(bytes, length) != received) outOfOrder = true;
    Count();
  }
  void OnStateNotice() override { broken = true; }
  void OnPeerReady() override { ready = true; }
  // Connection.
  void OnConnected(INetworkConnection*) override { connected = true; }
  void OnConnectFailed(INetworkConnection*, int) override { broken = true; }
  void OnClosed(INetworkConnection*, int) override { broken = true; }
  void OnOtherNotice(INetworkConnection*, int, int) override {}
  void Attach(INetworkConnection*) override {}
  void OnReceive(const uint8_t* header, const uint8_t*, uint32_t) override {
    if (IdOf(header, 8) == kServerEnd) {
      ended = true;
      return;
    }
    Count();
  }

  double WorkUs() const { return m_workUs; }

  uint32_t received = 0;
  bool ready = false, connected = false, ended = false, broken = false, outOfOrder = false;

 private:
  void Count() {
    ++received;
    Work(m_workUs);
  }

  double m_workUs;
};

// No dispatch ran more callbacks than fit in kLongestDispatchMs of their work, and the timed
// pump saw the whole flood, which was more than one dispatch may hold.
void ExpectNoLongDispatch(const DispatchCounts& counts, const FloodRecorder& recorder) {
  const uint32_t mostPerDispatch =
      static_cast<uint32_t>(kLongestDispatchMs * 1000 / recorder.WorkUs());
  std::printf("%lu dispatches ran %u of %u callbacks, at most %u in one (allowed: %u)\n",
              counts.dispatched, counts.callbacks, recorder.received, counts.mostCallbacks,
              mostPerDispatch);
  EXPECT_TRUE(recorder.ended) << "the flood did not end";
  EXPECT_FALSE(recorder.broken);
  EXPECT_EQ(recorder.received, counts.callbacks)
      << "callbacks of the flood ran outside the timed pump";
  EXPECT_GT(counts.callbacks, mostPerDispatch) << "the flood was too small to show anything";
  EXPECT_LE(counts.mostCallbacks, mostPerDispatch)
      << "the owner thread was held inside one message while the flood went on";
}

class ChannelFlood : public NetworkTests::ChannelFixture<FloodRecorder> {
 protected:
  ChannelFlood() : ChannelFixture(L"GLflood") {}
};

TEST_F(ChannelFlood, AGameSendingWithoutPauseForTwentySecondsNeverHoldsOneDispatchLong) {
  NetworkTests::TestEvent go(name + L"_Go");
  ASSERT_TRUE(channel->Create(name.c_str(), kRoomChannelSize));
  NetworkTests::PeerProcess game(L"HostileGame.exe",
                                 name + L" stream " + std::to_wstring(kFloodMs) + L" 200");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.ready; }));
  // The flood begins only now, so no pump but the timed one can deliver any of it.
  ASSERT_TRUE(SetEvent(go.Get()));
  const DispatchCounts counts = PumpCountingEachDispatch(
      recorder.received, [&] { return recorder.ended || recorder.broken || game.Ended(); });
  ExpectNoLongDispatch(counts, recorder);
  EXPECT_FALSE(recorder.outOfOrder);
  channel->Close();
  EXPECT_EQ(0, game.WaitExit());
}

// Here the socket's own notices keep the thread's queue busy, and the callbacks are slow.
TEST(ConnectionFlood, AServerSendingWithoutPauseForTwentySecondsNeverHoldsOneDispatchLong) {
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  INetworkConnection* connection = module.Factory()->CreateConnection();
  ASSERT_NE(nullptr, connection);
  FloodRecorder recorder(kHeavyWorkUs);
  connection->AddEventHandler(&recorder);
  const uint16_t commands[] = {kServerData, kServerEnd};
  connection->RegisterProtocol(&recorder, commands, 2);
  Peers::LogicServerPeer server;
  // What the socket's buffers and the last burst hold when the flood stops comes after it,
  // at 5 ms a frame and slower on a busy machine: the client closes only then.
  server.StepTimeout(kHangGuardMs)
      .Accept()
      .Flood(kServerData, std::vector<uint8_t>(kServerFrameBody, 0x5A), kFloodMs)
      .Push(kServerEnd)
      .WaitClosed();
  server.Start();
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", server.Port()));
  const DispatchCounts counts = PumpCountingEachDispatch(
      recorder.received, [&] { return recorder.ended || recorder.broken; });
  ExpectNoLongDispatch(counts, recorder);
  module.Factory()->ReleaseConnection(connection, 1);
  EXPECT_TRUE(server.WaitDone(10000));
  EXPECT_EQ("", server.Error());
}

}  // namespace

}  // namespace FloodTestCases
