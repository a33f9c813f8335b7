// The real time-outs: the 15 s login time-out and the 30 s heartbeat period.
#include "tests/room/logicserver/LogicServerFixture.h"

#include "tests/support/TimerArmings.h"

namespace LogicServerSlowTestCases {
using namespace Ombra::Client::Testing;
using Ombra::TestSupport::CTimerArmings;

// It listens on 443, on an address of the process's own.
class LogicServerRealTime : public PortWalkTest {};
class HeartBeatRealTime : public LogicServerTest {};

// Hang guards of ten times the product's own waits, of the test and of its peers.
constexpr uint32_t kLoginTimeoutGuardMs = 160000;
constexpr uint32_t kHeartBeatGuardMs = 310000;

TEST_F(LogicServerRealTime, LoginTimeoutOfFifteenSecondsMovesToTheNextPort) {
  LogicServerPeer silent(0, host);
  LogicServerPeer p443(443, host);
  ASSERT_TRUE(p443.IsListening());
  silent.StepTimeout(kLoginTimeoutGuardMs).Accept().Expect(0x2001).WaitClosed();
  p443.StepTimeout(kLoginTimeoutGuardMs)
      .Accept()
      .Expect(0x2001)
      .Push(0x2001, AcceptedAnswer())
      .WaitClosed();
  silent.Start();
  p443.Start();
  // The time-outs read from the configuration folder beside the test, which sets none.
  std::unique_ptr<CLogicServer> server(new CLogicServer(kServerId, hostText.c_str(), silent.Port(),
                                                        &user.identity, &user.profile, 0,
                                                        &user.store, 0));
  server->AddEventHandler(&events);
  ASSERT_EQ(server->GetTimeouts().loginMs, 15000u);
  const uint64_t start = GetTickCount64();  // before the login time-out can start
  ASSERT_TRUE(server->ConnectNext());
  // Not before the login went out: a reference timer of this thread that goes off 20 s after the
  // login time-out began, or later. The time-out's own timer message goes off earlier and is
  // dispatched first however long this thread is held up, and it moves the walk on to 443.
  ASSERT_TRUE(PumpUntil([&] { return !silent.Received().empty(); }, kLoginTimeoutGuardMs));
  static CLogicServer* walking;
  static bool referenceFirst;
  walking = server.get();
  referenceFirst = false;
  const UINT_PTR reference = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
    referenceFirst = referenceFirst || walking->GetCurrentPort() != 443;
  });
  ASSERT_NE(0u, reference);
  ASSERT_TRUE(WaitForEvents(1, kLoginTimeoutGuardMs));
  KillTimer(nullptr, reference);
  // Up to where 443's peer read the login, not to when this thread saw the login through.
  ASSERT_FALSE(p443.Received().empty());
  const uint64_t elapsed = p443.Received()[0].readAtMs - start;
  EXPECT_EQ(events.log, Log{"ready"});
  EXPECT_EQ(server->GetCurrentPort(), 443);
  EXPECT_GE(elapsed, 15000u - 100);
  EXPECT_FALSE(referenceFirst) << "the login time-out went off later than 20 s";
  EXPECT_TRUE(silent.WaitDone(kWaitMs));
  EXPECT_EQ(silent.Error(), "");
}

TEST_F(HeartBeatRealTime, FirstHeartbeatLeavesThirtySecondsAfterTheLogin) {
  LogicServerPeer peer;
  peer.StepTimeout(kHeartBeatGuardMs)
      .Accept()
      .Expect(0x2001)
      .Push(0x2001, AcceptedAnswer())
      .WaitClosed();
  peer.Start();
  CTimerArmings armings;
  ASSERT_TRUE(armings.IsActive());
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port(), LogicServerTimeouts());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_TRUE(
      PumpUntil([&] { return CountCommand(peer.Received(), 0x2105) >= 1; }, kHeartBeatGuardMs));
  // Timed where the peer read the frames: the period starts once the client has the answer
  // that the peer sent after it read the login.
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_GE(frames.size(), 2u);
  ASSERT_EQ(frames[0].command, 0x2001);
  ASSERT_EQ(frames[1].command, 0x2105);
  const uint64_t elapsed = frames[1].readAtMs - frames[0].readAtMs;
  EXPECT_GE(elapsed, 30000u - 100);
  EXPECT_LT(elapsed, 35000u);
  // And the later ones: the timer stays armed with the 30 s period after the first beat.
  const std::vector<UINT> periods = armings.PeriodsOf(Ombra::Client::Protocol::kPeriodicTimerId);
  ASSERT_FALSE(periods.empty());
  EXPECT_EQ(periods, std::vector<UINT>(periods.size(), 30000u));
}

}  // namespace LogicServerSlowTestCases
