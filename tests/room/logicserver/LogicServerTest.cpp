// One logic-server connection against the logic-server peer over loopback TCP, through the
// real Network.dll: the login, each failure kind with its port walk, the heartbeat, and the
// teardown paths.
#include "tests/room/logicserver/LogicServerFixture.h"

#include "tests/support/TimerArmings.h"
#include "tests/support/WireRecord.h"

namespace LogicServerTestCases {
using namespace Ombra::Client::Testing;
using Ombra::TestSupport::CTimerArmings;
using Ombra::TestSupport::CWire;

TEST_F(LogicServerTest, LogsInWithTheGoldenRequestAndReportsReady) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  EXPECT_EQ(server->GetSessionId(), 0xFFFFFFFFu);
  ASSERT_TRUE(server->ConnectNext());
  EXPECT_EQ(server->GetState(), kServerConnecting);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(events.log, Log{"ready"});
  EXPECT_EQ(server->GetState(), kServerLoggedIn);
  EXPECT_EQ(server->GetSessionId(), kAcceptedSession);
  EXPECT_NE(server->GetConnection(), nullptr);
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_GE(frames.size(), 1u);
  EXPECT_EQ(frames[0].command, 0x2001);
  EXPECT_EQ(frames[0].body, GoldenLoginBody());
  EXPECT_EQ(frames[0].option, 3);
  EXPECT_EQ(frames[0].optionValue, 0x01020304u);
  EXPECT_EQ(frames[0].userId, 4242u);
  server.reset();
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  EXPECT_EQ(peer.Error(), "");
}

TEST_F(LogicServerTest, RelaysDirectMessagesAndSendsThePlayerStateAndUpdatesOnlyOnceLoggedIn) {
  LogicServerPeer peer;
  peer.Accept()
      .Expect(0x2001)
      .Push(0x2001, AcceptedAnswer())
      .Push(0x2300, CWire().U16(3).U32(8).Text("head").Text("three").bytes)
      .Push(0x2300, CWire().U16(2).U32(1).U16(0).Text("abc").bytes)
      .WaitClosed();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  EXPECT_FALSE(server->SetPlayerState(3, 1)) << "idle";
  ASSERT_TRUE(server->ConnectNext());
  EXPECT_FALSE(server->SetPlayerState(3, 1)) << "not logged in yet";
  EXPECT_FALSE(server->UpdatePlayerInfo(&user.profile, &user.store, 9));
  ASSERT_TRUE(WaitForEvents(5));
  EXPECT_EQ(events.log,
            (Log{"ready", "message 3 8 three", "type3 8 three", "type2 3", "message 2 1 abc"}))
      << "every handler hears the server's direct messages";
  EXPECT_TRUE(server->SetPlayerState(3, 0x01020304));
  EXPECT_FALSE(server->UpdatePlayerInfo(nullptr, &user.store, 9));
  EXPECT_TRUE(server->UpdatePlayerInfo(&user.profile, &user.store, 9));
  ASSERT_TRUE(PumpUntil([&] { return CountCommand(peer.Received(), 0x2003) == 1; }, kWaitMs));
  std::vector<PeerFrame> requests;  // without the heartbeats
  for (const PeerFrame& frame : peer.Received()) {
    if (frame.command == 0x220B || frame.command == 0x2003) requests.push_back(frame);
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, 0x220B);
  EXPECT_EQ(requests[0].body, (std::vector<uint8_t>{3, 1, 2, 3, 4}));
  EXPECT_EQ(requests[1].body, std::vector<uint8_t>{0}) << "a part without a section: count 0";
  server.reset();
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  EXPECT_EQ(peer.Error(), "");
}

TEST_F(LogicServerTest, RefusedLoginIsReportedOnceAndNotRetriedOnAnotherPort) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Push(0x2001, RefusedAnswer()).WaitClosed();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_TRUE(peer.WaitDone(kWaitMs));  // the client let go of the connection
  EXPECT_EQ(peer.Error(), "");
  PumpFor(500);
  EXPECT_EQ(events.log, Log{"failed 2 1"});
  EXPECT_EQ(server->GetState(), kServerIdle);
  EXPECT_EQ(server->GetCurrentPort(), peer.Port());
  EXPECT_EQ(server->GetConnection(), nullptr);
  EXPECT_EQ(server->GetSessionId(), 0xFFFFFFFFu);
}

TEST_F(LogicServerTest, MalformedAnswersAreRefusedAsFailedLogins) {
  const std::vector<std::vector<uint8_t>> answers = {
      {0},                               // no room for the result
      {0, 0},                            // accepted without values
      {0, 0, 0, 0, 0, 1},                // accepted with one value
      {0, 0, 0, 0, 0, 1, 0, 0, 0},       // one byte short
      {0, 1, 0, 9, 'a', 0},              // text length past the end
      {0, 1, 0, 4, 'a', 'b', 'c', 'd'},  // text without terminator
      {0, 1, 0xFF, 0xFF},                // negative text length
  };
  for (const std::vector<uint8_t>& answer : answers) {
    ServerEvents local;
    LogicServerPeer peer;
    peer.Accept().Expect(0x2001).Push(0x2001, answer).WaitClosed();
    peer.Start();
    std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
    server->RemoveEventHandler(&events);
    server->AddEventHandler(&local);
    ASSERT_TRUE(server->ConnectNext());
    ASSERT_TRUE(PumpUntil([&] { return !local.log.empty(); }, kWaitMs)) << answer.size();
    EXPECT_EQ(local.log, Log{"failed 2 1"}) << answer.size();
    EXPECT_EQ(server->GetSessionId(), 0xFFFFFFFFu);
    EXPECT_TRUE(peer.WaitDone(kWaitMs));
  }
}

TEST_F(LogicServerTest, CloseBeforeTheLoginAnswerIsKindOneAndEndsTheWalk) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Close();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  PumpFor(500);
  ASSERT_EQ(events.log.size(), 1u);
  EXPECT_EQ(events.FailureKind(), kFailureClosed);
  EXPECT_EQ(server->GetCurrentPort(), peer.Port());
}

TEST_F(LogicServerTest, CloseAfterTheLoginIsReportedClosedWithCodeZero) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).Close();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(2));
  PumpFor(2 * ShortTimeouts().heartBeatPeriodMs);  // the heartbeat stopped with the close
  EXPECT_EQ(events.log, (Log{"ready", "closed 0"}));
}

TEST_F(LogicServerTest, AnswersAndTimerMessagesOutsideTheirPhaseDoNothing) {
  RefusingPort refusing;
  std::unique_ptr<CLogicServer> idle = MakeServer(refusing.Port());
  idle->OnLoginSucceeded(5, 6);
  idle->OnLoginFailed(1, L"late");
  idle->OnTimer(kConnectTimerId);
  idle->OnTimer(kLoginTimerId);
  EXPECT_TRUE(events.log.empty());
  EXPECT_EQ(idle->GetSessionId(), 0xFFFFFFFFu);
  EXPECT_EQ(idle->GetState(), kServerIdle);

  LogicServerPeer peer;
  ServeOneLogin(peer);
  std::unique_ptr<CLogicServer> server = LogIn(peer.Port());
  ASSERT_EQ(events.log, Log{"ready"});
  server->OnLoginFailed(1, L"stale");
  server->OnLoginSucceeded(5, 6);
  server->OnTimer(kConnectTimerId);
  server->OnTimer(kLoginTimerId);
  EXPECT_EQ(events.log, Log{"ready"});
  EXPECT_EQ(server->GetState(), kServerLoggedIn);
  EXPECT_EQ(server->GetSessionId(), kAcceptedSession);
}

TEST_F(LogicServerTest, TimerMessageBeforeItsTimeDoesNotEndTheAttempt) {
  HangingListener listener;
  ASSERT_TRUE(listener.IsListening());
  std::unique_ptr<CLogicServer> server = MakeServer(listener.Port(), ConnectExpiring());
  ASSERT_TRUE(server->ConnectNext());
  server->OnTimer(kConnectTimerId);  // left over from an earlier attempt
  EXPECT_EQ(server->GetState(), kServerConnecting);
  EXPECT_EQ(server->GetCurrentPort(), listener.Port());
  EXPECT_TRUE(events.log.empty());
  server->Disconnect();
  PumpFor(2 * kExpiringMs);
  EXPECT_TRUE(events.log.empty());
}

TEST_F(LogicServerTest, HeartbeatsFollowTheLoginAtThePeriodWithTheSession) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  CTimerArmings armings;
  ASSERT_TRUE(armings.IsActive());
  std::unique_ptr<CLogicServer> server = LogIn(peer.Port());
  ASSERT_EQ(events.log, Log{"ready"});
  constexpr size_t kHeartBeats = 7;  // about 2.3 s
  constexpr DWORD kHeartBeatsGuardMs = 40000;
  ASSERT_TRUE(PumpUntil([&] { return CountCommand(peer.Received(), 0x2105) >= kHeartBeats; },
                        kHeartBeatsGuardMs));
  // Timed where the peer read the frames, so a late look of this thread shortens no gap. The
  // period starts once the client has the answer that the peer sent after it read the login.
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_EQ(frames[0].command, 0x2001);
  const uint64_t loginRead = frames[0].readAtMs;
  std::vector<uint64_t> arrivals;
  for (const PeerFrame& frame : frames) {
    if (frame.command != 0x2105) continue;
    arrivals.push_back(frame.readAtMs);
    EXPECT_EQ(frame.body, std::vector<uint8_t>{0});
    EXPECT_EQ(frame.sessionId, kAcceptedSession);
    EXPECT_EQ(frame.option, 0);
  }
  const uint64_t period = ShortTimeouts().heartBeatPeriodMs;
  EXPECT_GE(arrivals[0] - loginRead,
            period - kTimerSlackMs);  // none at once: one period after the login
  // No more heartbeats than periods. A heartbeat sent or read late (this thread or the peer's
  // held up) can shorten the gap after it, but no load adds one: counted over the run, with two
  // periods for the first and the last read, a second beat (n heartbeats in n / 2 periods) shows,
  // and load cannot make it show.
  ASSERT_GE(arrivals.size(), kHeartBeats);
  EXPECT_GT(arrivals.back() - arrivals.front(), (arrivals.size() - 3) * period)
      << arrivals.size() << " heartbeats";
  // Nor fewer: the heartbeat's timer is armed with the period once the login is accepted and
  // never again with another, however many beats went out. Read where the timer is armed, the
  // period is what the platform ticks at, which load can neither lengthen nor shorten.
  const std::vector<UINT> periods = armings.PeriodsOf(Ombra::Client::Protocol::kPeriodicTimerId);
  ASSERT_FALSE(periods.empty());
  EXPECT_EQ(periods, std::vector<UINT>(periods.size(), period));
}

TEST_F(LogicServerTest, DisconnectStopsTheHeartbeatAndReleasesTheConnectionSilently) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  std::unique_ptr<CLogicServer> server = LogIn(peer.Port());
  ASSERT_EQ(events.log, Log{"ready"});
  ASSERT_TRUE(PumpUntil([&] { return CountCommand(peer.Received(), 0x2105) >= 1; }, kWaitMs));
  server->Disconnect();
  EXPECT_EQ(server->GetState(), kServerIdle);
  EXPECT_EQ(server->GetConnection(), nullptr);
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  const size_t frames = peer.Received().size();
  PumpFor(3 *
          ShortTimeouts().heartBeatPeriodMs);  // a heartbeat now would use a released connection
  EXPECT_EQ(peer.Received().size(), frames);
  EXPECT_EQ(events.log, Log{"ready"});
}

TEST_F(LogicServerTest, ConnectNextRefusesWhileAnAttemptIsUnderWay) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).WaitClosed();
  peer.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(peer.Port());
  ASSERT_TRUE(server->ConnectNext());
  EXPECT_FALSE(server->ConnectNext());
  std::unique_ptr<CLogicServer> noAddress(new CLogicServer(
      1, nullptr, peer.Port(), &user.identity, &user.profile, 0, &user.store, 0, ShortTimeouts()));
  EXPECT_FALSE(noAddress->ConnectNext());
}

TEST_F(LogicServerTest, LoginWithoutAPropertyStoreLeavesOutItsSection) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  std::unique_ptr<CLogicServer> server(new CLogicServer(
      kServerId, L"127.0.0.1", peer.Port(), &user.identity, &user.profile, GoldenUser::kLoginValue1,
      nullptr, GoldenUser::kLoginValue2, ShortTimeouts()));
  server->AddEventHandler(&events);
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(events.log, Log{"ready"});
  std::vector<uint8_t> expected = GoldenLoginBody();
  expected.resize(expected.size() - 7);
  expected[10] = 3;
  EXPECT_EQ(peer.Received().at(0).body, expected);
}

TEST_F(PortWalkTest, LoginTimeoutWalksThePortsInOrderAndReportsKindFourOnce) {
  LogicServerPeer first(0, host);
  LogicServerPeer p443(443, host), p80(80, host), p8000(8000, host);
  LogicServerPeer* peers[] = {&first, &p443, &p80, &p8000};
  for (LogicServerPeer* peer : peers) {
    ASSERT_TRUE(peer->IsListening()) << "port " << peer->Port() << " is taken on this machine";
    // The last port's peer waits for the client as long as the whole walk takes.
    peer->StepTimeout(kWaitMs).Accept().Expect(0x2001).WaitClosed();
    peer->Start();
  }
  std::unique_ptr<CLogicServer> server = MakeServer(first.Port(), LoginExpiring());
  const uint64_t start = GetTickCount64();
  ASSERT_TRUE(server->ConnectNext());
  std::vector<uint16_t> order;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (LogicServerPeer* peer : peers) {
          const bool seen = std::find(order.begin(), order.end(), peer->Port()) != order.end();
          if (!seen && !peer->Received().empty()) order.push_back(peer->Port());
        }
        return !events.log.empty();
      },
      kWaitMs));
  EXPECT_GE(GetTickCount64() - start, 4 * (kExpiringMs - kTimerSlackMs));
  PumpFor(2 * kExpiringMs);
  EXPECT_EQ(order, (std::vector<uint16_t>{first.Port(), 443, 80, 8000}));
  EXPECT_EQ(events.log, Log{"failed 4 0"});
  for (LogicServerPeer* peer : peers) {
    EXPECT_TRUE(peer->WaitDone(kWaitMs));
    EXPECT_EQ(peer->Error(), "") << peer->Port();
  }
}

// Bounds each connect time-out of a walk from above. Right after the connection arms an
// attempt's time-out, a reference timer of this thread is armed for half a time-out longer. Both
// are timer messages of one thread and the time-out is due first, so it is dispatched first
// however long the thread is held up: a reference that finds the walk still on its attempt's port,
// with nothing reported, shows a time-out longer than 1.5 times its value.
class ConnectTimeoutBound : public Ombra::Client::Utility::CTimerUser {
 public:
  // timeoutMs: the connect time-out the connection was given.
  ConnectTimeoutBound(const CLogicServer& server, const ServerEvents& events, uint32_t timeoutMs)
      : m_server(server), m_events(events), m_boundMs(timeoutMs + timeoutMs / 2) {}

  // The hook of CTimerArmings, called as the connection arms a timer.
  void OnArmed(const CTimerArmings::Arming& arming) {
    if (arming.id != kConnectTimerId) return;
    m_ports.push_back(m_server.GetCurrentPort());
    SetTimer(static_cast<UINT>(m_ports.size()), m_boundMs);
  }
  void OnTimer(UINT id) override {
    KillTimer(id);
    const uint16_t port = m_ports.at(id - 1);
    if (m_server.GetCurrentPort() == port && m_events.log.empty()) late.push_back(port);
  }

  std::vector<uint16_t> late;  // ports whose time-out had not gone off by its reference

 private:
  const CLogicServer& m_server;
  const ServerEvents& m_events;
  uint32_t m_boundMs;             // ms after the arming of a time-out
  std::vector<uint16_t> m_ports;  // the port of each attempt, by reference timer id - 1
};

TEST_F(PortWalkTest, ConnectTimeoutOnEveryPortReportsKindThreeOnce) {
  HangingListener first(0, host), h443(443, host), h80(80, host), h8000(8000, host);
  for (HangingListener* listener : {&first, &h443, &h80, &h8000})
    ASSERT_TRUE(listener->IsListening());
  std::unique_ptr<CLogicServer> server = MakeServer(first.Port(), ConnectExpiring());
  ConnectTimeoutBound bound(*server, events, kExpiringMs);
  CTimerArmings armings([&](const CTimerArmings::Arming& arming) { bound.OnArmed(arming); });
  ASSERT_TRUE(armings.IsActive());
  const uint64_t start = GetTickCount64();
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_GE(GetTickCount64() - start, 4 * (kExpiringMs - kTimerSlackMs));
  PumpFor(2 * kExpiringMs);
  EXPECT_EQ(events.log, Log{"failed 3 0"});
  EXPECT_EQ(server->GetCurrentPort(), 8000);
  EXPECT_EQ(bound.late, std::vector<uint16_t>{})
      << "connect time-outs that went off later than 1.5 times their " << kExpiringMs << " ms";
}

TEST_F(PortWalkTest, RefusedConnectOnEveryPortReportsKindZeroWithTheReason) {
  RefusingPort refusing(host);
  ASSERT_NE(refusing.Port(), 0);
  std::unique_ptr<CLogicServer> server = MakeServer(refusing.Port());
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  PumpFor(500);
  ASSERT_EQ(events.log.size(), 1u);
  EXPECT_EQ(events.FailureKind(), kFailureConnect);
  EXPECT_NE(events.log[0], "failed 0 0");  // the module's reason is passed on
  EXPECT_EQ(server->GetCurrentPort(), 8000);
}

TEST_F(PortWalkTest, PortZeroWalksOnToTheFallbackPorts) {
  LogicServerPeer p443(443, host);
  ASSERT_TRUE(p443.IsListening());
  p443.Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).WaitClosed();
  p443.Start();
  std::unique_ptr<CLogicServer> server = MakeServer(0);
  ASSERT_TRUE(server->ConnectNext());
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(events.log, Log{"ready"});
  EXPECT_EQ(server->GetCurrentPort(), 443);
}

TEST(PrivateLoopbackHost, GivesUpNamingThePortThatAProcessTakesOnEveryLoopbackAddress) {
  WinsockUser winsock;
  // What a web server listening on 0.0.0.0:8000 does to the walks' port 8000, done with a
  // port of this process's own so that no other test on the machine is touched.
  const SOCKET everywhere = BindLoopback(0, 1, INADDR_ANY);
  ASSERT_NE(everywhere, INVALID_SOCKET);
  const uint16_t taken = PortOf(everywhere);
  const LoopbackHostPick pick = PickLoopbackHost({taken});
  closesocket(everywhere);
  EXPECT_EQ(pick.host, 0u);
  EXPECT_NE(pick.failure.find("listens on 0.0.0.0:" + std::to_string(taken)), std::string::npos)
      << pick.failure;
}

}  // namespace LogicServerTestCases
