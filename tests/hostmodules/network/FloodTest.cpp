// A host's own message loop keeps turning while a game program or a server sends without
// pause for 20 s: the module never holds the owner thread inside one dispatched message for
// long, also when nothing else waits in the thread's queue. Each callback does a little work,
// as a room client decoding a message does, so the owner thread is the slower side.
// What a dispatch holds is the time the thread ran inside it: on a machine with more busy
// threads than cores the wall time of a short dispatch now and then includes a few hundred
// ms in which the thread waited for a core (seen: 367 ms wall, 20 ms run), which no module
// can prevent. The wall time is printed beside it.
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
constexpr DWORD kHangGuardMs = kFloodMs + 60000;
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
// Large frames: what the socket's buffers hold when the flood stops is delivered in a second.
constexpr size_t kServerFrameBody = 16 * 1024;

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

void Work(double us) {
  const double until = NowMs() + us / 1000;
  while (NowMs() < until) {
  }
}

// ms the calling thread has run, user and kernel time together (in steps of the system's
// clock tick, 10 to 16 ms).
double ThreadRunMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

struct DispatchTimes {
  double longestRunMs = 0;   // the thread's run time inside one dispatch
  double longestWallMs = 0;  // wall time of one dispatch, run or not
  unsigned long dispatched = 0;
};

// A host's loop: one message per turn, timed around DispatchMessage; between turns it looks
// at done() and, when its queue is empty, waits as a host waits on its own handles.
DispatchTimes PumpTimingEachDispatch(const std::function<bool()>& done) {
  DispatchTimes times;
  const ULONGLONG deadline = GetTickCount64() + kHangGuardMs;
  while (!done() && GetTickCount64() < deadline) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&message);
    const double start = NowMs();
    const double startRun = ThreadRunMs();
    DispatchMessageW(&message);
    const double took = NowMs() - start;
    const double ran = ThreadRunMs() - startRun;
    if (took > times.longestWallMs) times.longestWallMs = took;
    if (ran > times.longestRunMs) times.longestRunMs = ran;
    ++times.dispatched;
  }
  return times;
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

  uint32_t received = 0;
  bool ready = false, connected = false, ended = false, broken = false, outOfOrder = false;

 private:
  void Count() {
    ++received;
    Work(m_workUs);
  }

  double m_workUs;
};

void ExpectNoLongDispatch(const DispatchTimes& times, const FloodRecorder& recorder) {
  std::printf(
      "%lu dispatches for %u callbacks; inside one the thread ran at most %.0f ms "
      "(wall time at most %.0f ms)\n",
      times.dispatched, recorder.received, times.longestRunMs, times.longestWallMs);
  EXPECT_TRUE(recorder.ended) << "the flood did not end";
  EXPECT_FALSE(recorder.broken);
  EXPECT_LT(times.longestRunMs, kLongestDispatchMs)
      << "the owner thread was held inside one message while the flood went on";
}

class ChannelFlood : public NetworkTests::ChannelFixture<FloodRecorder> {
 protected:
  ChannelFlood() : ChannelFixture(L"GLflood") {}
};

TEST_F(ChannelFlood, AGameSendingWithoutPauseForTwentySecondsNeverHoldsOneDispatchLong) {
  ASSERT_TRUE(channel->Create(name.c_str(), kRoomChannelSize));
  NetworkTests::PeerProcess game(L"HostileGame.exe",
                                 name + L" stream " + std::to_wstring(kFloodMs) + L" 200");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.ready; }));
  const DispatchTimes times =
      PumpTimingEachDispatch([&] { return recorder.ended || recorder.broken || game.Ended(); });
  ExpectNoLongDispatch(times, recorder);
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
  server.Accept()
      .Flood(kServerData, std::vector<uint8_t>(kServerFrameBody, 0x5A), kFloodMs)
      .Push(kServerEnd)
      .WaitClosed();
  server.Start();
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", server.Port()));
  const DispatchTimes times =
      PumpTimingEachDispatch([&] { return recorder.ended || recorder.broken; });
  ExpectNoLongDispatch(times, recorder);
  module.Factory()->ReleaseConnection(connection, 1);
  EXPECT_TRUE(server.WaitDone(10000));
  EXPECT_EQ("", server.Error());
}

}  // namespace

}  // namespace FloodTestCases
