// The pool against the logic-server peer: one connection shared by its users, reports keyed
// by server id, release from inside a callback, and the server table file.
#include "tests/room/logicserver/LogicServerFixture.h"

#include "room/logicserver/LogicServerManager.h"
#include "utility/AsyncCallBack.h"
#include "utility/Path.h"

namespace LogicServerManagerTestCases {
using namespace Ombra::Client::Testing;
using Ombra::Client::Utility::CAsyncCallBack;
using Ombra::Client::Utility::GetModuleDirectory;

namespace {

// A listener's reports as text, such as "ready 7" then "closed 7" for server id 7. Whole logs are
// compared, so an extra or missing report fails the test.
typedef std::vector<std::string> Log;

// Each test builds its own pool against a peer of its own. TearDown releases whatever is left and
// pumps messages so that the pool's deferred deletions run before the next test starts.
class LogicServerManagerTest : public ::testing::Test {
 protected:
  // Utility.dll is loaded from the test program's own folder. The ASSERT ends the test at once if
  // the module cannot be found.
  void SetUp() override {
    // The pool deletes dropped connections through the Utility module's deferred callbacks;
    // the host has it loaded before the room library.
    utility = LoadLibraryW(GetModuleDirectory().Combine(L"Utility.dll").GetString());
    ASSERT_NE(utility, nullptr);
  }
  void TearDown() override {
    // ReleaseAll comes before the reset, so any connection a test left open is ended. The 50 ms
    // pump afterwards lets the deferred deletions of dropped connections run.
    if (pool) pool->ReleaseAll();
    pool.reset();
    PumpFor(50);
  }
  void MakePool(uint16_t port) {
    ServerTable table;
    // A one-entry table maps kServerId to the loopback port of this test's peer, so every request
    // for kServerId reaches that peer.
    table[kServerId] = ServerEntry{kServerId, L"127.0.0.1", port, L"seven"};
    pool.reset(new CLogicServerManager(table, ShortTimeouts()));
    pool->SetUserInfo(&user.identity, &user.profile, &user.store);
    pool->SetLoginValues(GoldenUser::kLoginValue1, GoldenUser::kLoginValue2);
    // Checked once the pool exists: dropped connections are deleted through the deferred
    // callbacks, which need the service bound.
    ASSERT_TRUE(CAsyncCallBack::IsServiceBound());
  }

  HMODULE utility = nullptr;
  GoldenUser user;
  std::unique_ptr<CLogicServerManager> pool;
};

}  // namespace

// The second request arrives while the connection is still being made and joins it. The third
// arrives after the login and is answered at once. All three share one connection and one login
// frame.
TEST_F(LogicServerManagerTest, TwoUsersShareOneConnectionAndHearReadyOnce) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  MakePool(peer.Port());
  PoolEvents first, second, late;
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &first));
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &second));  // still connecting
  ASSERT_TRUE(PumpUntil([&] { return !first.log.empty() && !second.log.empty(); }, kWaitMs));
  // Once the server is logged in, "ready" is delivered inside RequestLogicServer. That is why
  // late.log is checked right after the call, without pumping.
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &late));  // logged in: told before the return
  EXPECT_EQ(late.log, Log{"ready 7"});
  // Pumping 200 ms and checking again shows that no listener hears "ready" a second time.
  PumpFor(200);
  EXPECT_EQ(first.log, Log{"ready 7"});
  EXPECT_EQ(second.log, Log{"ready 7"});
  EXPECT_EQ(late.log, Log{"ready 7"});
  ASSERT_EQ(pool->GetServers().size(), 1u);
  EXPECT_EQ(pool->GetServers()[0], first.lastServer);
  EXPECT_EQ(pool->GetServers()[0]->GetSessionId(), kAcceptedSession);
  EXPECT_EQ(CountCommand(peer.Received(), 0x2001), 1u);

  // The logs are read without pumping, so ReleaseLogicServer tells every listener "closed" before
  // it returns.
  pool->ReleaseLogicServer(kServerId);
  EXPECT_TRUE(pool->GetServers().empty());
  EXPECT_EQ(first.log.back(), "closed 7");
  EXPECT_EQ(second.log.back(), "closed 7");
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  EXPECT_EQ(peer.Error(), "");
  PumpFor(100);  // the deferred deletion runs
}

// onReady releases the server while the pool is still delivering "ready". The listener must then
// hear "closed", and nothing after it.
TEST_F(LogicServerManagerTest, ReleaseFromInsideTheReadyCallbackIsSafe) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  MakePool(peer.Port());
  PoolEvents listener;
  listener.onReady = [&](int id) { pool->ReleaseLogicServer(id); };
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &listener));
  ASSERT_TRUE(PumpUntil([&] { return listener.log.size() >= 2; }, kWaitMs));
  EXPECT_EQ(listener.log, (Log{"ready 7", "closed 7"}));
  EXPECT_TRUE(pool->GetServers().empty());
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  // Three heartbeat periods pass without a 0x2105 frame reaching the peer, which shows the
  // periodic timer stopped with the release.
  PumpFor(3 * ShortTimeouts().heartBeatPeriodMs);  // deletion done; no heartbeat, no timer
  EXPECT_EQ(listener.log.size(), 2u);
  EXPECT_EQ(CountCommand(peer.Received(), 0x2105), 0u);
}

// The peer first refuses a login and then serves a second, accepted one. The request made inside
// onFailed starts a new connection, which reaches "ready".
TEST_F(LogicServerManagerTest, FailureIsReportedByIdAndARequestFromTheHandlerStartsAfresh) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Push(0x2001, RefusedAnswer());
  ServeOneLogin(peer);
  MakePool(peer.Port());
  PoolEvents listener;
  bool again = false;
  listener.onFailed = [&](int id) { again = pool->RequestLogicServer(id, &listener); };
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &listener));
  ASSERT_TRUE(PumpUntil([&] { return listener.log.size() >= 2; }, kWaitMs));
  EXPECT_TRUE(again);
  EXPECT_EQ(listener.log, (Log{"failed 7 2 1", "ready 7"}));
  EXPECT_EQ(pool->GetServers().size(), 1u);
}

TEST_F(LogicServerManagerTest, ClosedServerLeavesThePoolBeforeItsUsersHear) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).Close();
  peer.Start();
  MakePool(peer.Port());
  PoolEvents listener;
  // 99 is a sentinel distinct from 0, so the check shows that onClosed ran and that the pool was
  // empty when it ran.
  size_t pooledWhenClosed = 99;
  listener.onClosed = [&](int) { pooledWhenClosed = pool->GetServers().size(); };
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &listener));
  ASSERT_TRUE(PumpUntil([&] { return listener.log.size() >= 2; }, kWaitMs));
  EXPECT_EQ(listener.log, (Log{"ready 7", "closed 7"}));
  EXPECT_EQ(pooledWhenClosed, 0u);
}

// Unlike ReleaseLogicServer, ReleaseAll sends no "closed" report. The 200 ms pump shows that none
// arrives later either.
TEST_F(LogicServerManagerTest, ReleaseAllEndsEveryConnectionSilently) {
  LogicServerPeer peer;
  ServeOneLogin(peer);
  MakePool(peer.Port());
  PoolEvents listener;
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &listener));
  ASSERT_TRUE(PumpUntil([&] { return !listener.log.empty(); }, kWaitMs));
  pool->ReleaseAll();
  EXPECT_TRUE(pool->GetServers().empty());
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  PumpFor(200);
  EXPECT_EQ(listener.log, Log{"ready 7"});
}

// The peer closes 200 ms after the login, by which time the pool has been destroyed. The server's
// close report must reach no listener.
TEST_F(LogicServerManagerTest, ServerLeftInAPoolThatIsGoneReportsToNobody) {
  LogicServerPeer peer;
  peer.Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).Delay(200).Close();
  peer.Start();
  MakePool(peer.Port());
  PoolEvents listener;
  ASSERT_TRUE(pool->RequestLogicServer(kServerId, &listener));
  ASSERT_TRUE(PumpUntil([&] { return !listener.log.empty(); }, kWaitMs));
  pool.reset();  // as at unload: the server is not destroyed
  EXPECT_TRUE(peer.WaitDone(kWaitMs));
  PumpFor(300);  // its close report reaches no pool
  EXPECT_EQ(listener.log, Log{"ready 7"});
}

// The refusing port means that any attempt which did start would fail and be logged. An empty log
// therefore shows that each request was rejected before connecting, and that UpdatePlayerInfo
// fails when no server is logged in.
TEST_F(LogicServerManagerTest, RequestsThatCannotStartReturnFalse) {
  RefusingPort refusing;
  MakePool(refusing.Port());
  PoolEvents listener;
  EXPECT_FALSE(pool->RequestLogicServer(-1, &listener));
  EXPECT_FALSE(pool->RequestLogicServer(kServerId, nullptr));
  EXPECT_FALSE(pool->RequestLogicServer(99, &listener));  // not in the table
  EXPECT_TRUE(pool->GetServers().empty());
  EXPECT_FALSE(pool->UpdatePlayerInfo(&user.profile, &user.store, 0));
  EXPECT_TRUE(listener.log.empty());
}

// Server 7 is logged in while server 3 is still logging in, so the first update reaches only 7.
// The second reaches both, giving 7 two 0x2003 frames and 3 one. An update with a null profile
// returns false and sends nothing.
TEST_F(LogicServerManagerTest, PlayerUpdatesGoThroughEveryLoggedInServer) {
  LogicServerPeer three, seven;
  for (LogicServerPeer* peer : {&three, &seven}) {
    peer->Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).WaitClosed();
    peer->Start();
  }
  ServerTable table;
  table[3] = ServerEntry{3, L"127.0.0.1", three.Port(), L"three"};
  table[7] = ServerEntry{7, L"127.0.0.1", seven.Port(), L"seven"};
  pool.reset(new CLogicServerManager(table, ShortTimeouts()));
  pool->SetUserInfo(&user.identity, &user.profile, &user.store);
  PoolEvents listener;
  ASSERT_TRUE(pool->RequestLogicServer(7, &listener));
  ASSERT_TRUE(PumpUntil([&] { return listener.log.size() == 1; }, kWaitMs));
  ASSERT_TRUE(pool->RequestLogicServer(3, &listener));
  // Server 3 is still logging in: the update goes through the server that is logged in.
  EXPECT_TRUE(pool->UpdatePlayerInfo(&user.profile, &user.store, 9));
  ASSERT_TRUE(PumpUntil([&] { return listener.log.size() == 2; }, kWaitMs));
  EXPECT_TRUE(pool->UpdatePlayerInfo(&user.profile, &user.store, 9));
  EXPECT_FALSE(pool->UpdatePlayerInfo(nullptr, &user.store, 9));
  // The PumpUntil result is not asserted. The EXPECTs that follow report the counts if the wait
  // ran out.
  PumpUntil(
      [&] {
        return CountCommand(three.Received(), 0x2003) == 1 &&
               CountCommand(seven.Received(), 0x2003) == 2;
      },
      kWaitMs);
  EXPECT_EQ(CountCommand(three.Received(), 0x2003), 1u);
  EXPECT_EQ(CountCommand(seven.Received(), 0x2003), 2u);
}

// The default constructor reads the table from the file beside the program. The expectations
// follow that file: entry 2 has port 0 and entry 3 has an empty name.
TEST(LogicServerManagerFile, ReadsTheServerTableBesideTheProgram) {
  CLogicServerManager pool;  // Config\LogicServer.xml of the test's program folder
  const ServerTable& table = pool.GetServerTable();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at(1).ip, L"127.0.0.1");
  EXPECT_EQ(table.at(1).port, 5000);
  EXPECT_EQ(table.at(2).port, 0);
  EXPECT_EQ(table.at(3).name, L"");
}

}  // namespace LogicServerManagerTestCases
