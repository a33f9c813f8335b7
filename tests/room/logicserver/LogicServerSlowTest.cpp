// The real time-outs: the 15 s login time-out and the 30 s heartbeat period.
#include "tests/room/logicserver/LogicServerFixture.h"

namespace LogicServerSlowTestCases {
using namespace Ombra::Client::Testing;

// It listens on 443, on an address of the process's own.
class LogicServerRealTime : public PortWalkTest {};
class HeartBeatRealTime : public LogicServerTest {};

TEST_F(LogicServerRealTime, LoginTimeoutOfFifteenSecondsMovesToTheNextPort) {
  LogicServerPeer silent(0, host);
  LogicServerPeer p443(443, host);
  ASSERT_TRUE(p443.IsListening());
  silent.StepTimeout(30000).Accept().Expect(0x2001).WaitClosed();
  p443.StepTimeout(30000).Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).WaitClosed();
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
  ASSERT_TRUE(WaitForEvents(1, 25000));
  // Up to where 443's peer read the login, not to when this thread saw the login through.
  ASSERT_FALSE(p443.Received().empty());
  const uint64_t elapsed = p443.Received()[0].readAtMs - start;
  EXPECT_EQ(events.log, Log{"ready"});
  EXPECT_EQ(server->GetCurrentPort(), 443);
  EXPECT_GE(elapsed, 15000u - 100);
  EXPECT_LT(elapsed, 20000u);
  EXPECT_TRUE(silent.WaitDone(kWaitMs));
  EXPECT_EQ(silent.Error(), "");
}

TEST_F(HeartBeatRealTime, FirstHeartbeatLeavesThirtySecondsAfterTheLogin) {
  LogicServerPeer peer;
  peer.StepTimeout(45000).Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).WaitClosed();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port(), LogicServerTimeouts());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_TRUE(PumpUntil([&] { return CountCommand(peer.Received(), 0x2105) >= 1; }, 40000));
  // Timed where the peer read the frames: the period starts once the client has the answer
  // that the peer sent after it read the login.
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_GE(frames.size(), 2u);
  ASSERT_EQ(frames[0].command, 0x2001);
  ASSERT_EQ(frames[1].command, 0x2105);
  const uint64_t elapsed = frames[1].readAtMs - frames[0].readAtMs;
  EXPECT_GE(elapsed, 30000u - 100);
  EXPECT_LT(elapsed, 35000u);
}

}  // namespace LogicServerSlowTestCases
