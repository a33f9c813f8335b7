// The protocol framework with the login and heartbeat protocols over a recording connection:
// registration, dispatch by the header's command number, the send guard, bodies that do not
// fit, and the periodic timing rule under a test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room/protocol/Commands.h"
#include "room/protocol/HeartBeatProtocol.h"
#include "room/protocol/LogicServerLoginProtocol.h"
#include "room/protocol/OutgoingPacket.h"
#include "tests/room/protocol/FakeUser.h"
#include "tests/support/FakeConnection.h"

namespace ProtocolFrameworkTestCases {
using namespace Ombra::Client::Lobby::LogicServer::Protocol;
using namespace Ombra::Client::Testing;
using Ombra::Client::Protocol::COutgoingPacket;
using Ombra::Client::Protocol::kPeriodicTimerId;
using Ombra::TestSupport::FakeConnection;

namespace {

// Records each callback as text in call order, so one string comparison checks both which events
// fired and their arguments. The wide message is narrowed one character at a time, which is enough
// for the ASCII texts these tests send.
struct LoginEvents : ILogicServerLoginEvent {
  void OnLoginSucceeded(uint32_t session, uint32_t second) override {
    log += "ok " + std::to_string(session) + " " + std::to_string(second) + ";";
  }
  void OnLoginFailed(uint16_t result, const wchar_t* message) override {
    log += "failed " + std::to_string(result) + " " +
           std::string(message, message + wcslen(message)) + ";";
  }
  std::string log;
};

// The heartbeat protocol takes a plain function as its clock, so the time lives in this global and
// each test sets it before ticking.
uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

}  // namespace

// The login protocol registers the single command 0x2001. The heartbeat protocol still registers,
// but with an empty command list.
TEST(ProtocolBase, AttachRegistersTheCommandNumbers) {
  FakeConnection connection;
  CLogicServerLoginProtocol login;
  CHeartBeatProtocol heartBeat;
  login.Attach(&connection);
  heartBeat.Attach(&connection);
  EXPECT_EQ(connection.registered[&login], std::vector<uint16_t>{0x2001});
  ASSERT_EQ(connection.registered.count(&heartBeat), 1u);  // registered with no commands
  EXPECT_TRUE(connection.registered[&heartBeat].empty());
}

// Deliver hands the body straight to the protocol, so ignoring 0x2002 shows the protocol checks
// the header's command number itself. An empty body and a call with a null header and body are
// ignored too. After that, an accepted answer reports 1 and 2 and a refusal reports its message. A
// body too short for either still reports a refusal with an empty message but keeps the stored
// session value at 1.
TEST(ProtocolBase, DispatchesOnlyItsOwnNonEmptyPackets) {
  FakeConnection connection;
  CLogicServerLoginProtocol login;
  LoginEvents events;
  login.AddEventHandler(&events);
  login.Attach(&connection);
  connection.Deliver(login, 0x2002, {0, 0, 0, 0, 0, 1, 0, 0, 0, 2});  // not its command
  connection.Deliver(login, 0x2001, {});                              // empty body
  login.OnReceive(nullptr, nullptr, 4);
  EXPECT_EQ(events.log, "");
  connection.Deliver(login, 0x2001, {0, 0, 0, 0, 0, 1, 0, 0, 0, 2});
  EXPECT_EQ(events.log, "ok 1 2;");
  EXPECT_EQ(login.GetSessionValue(), 1u);
  connection.Deliver(login, 0x2001, {0, 1, 0, 3, 'n', 'o', 0});
  connection.Deliver(login, 0x2001, {0, 0, 0, 0});  // short: refused, values kept
  EXPECT_EQ(events.log, "ok 1 2;failed 1 no;failed 1 ;");
  EXPECT_EQ(login.GetSessionValue(), 1u);
}

// The handler is removed before anything arrives, and the test asserts only that it logs nothing
// for the refusal delivered afterwards.
TEST(ProtocolBase, RemovedHandlerHearsNothing) {
  FakeConnection connection;
  CLogicServerLoginProtocol login;
  LoginEvents events;
  login.AddEventHandler(&events);
  login.RemoveEventHandler(&events);
  connection.Deliver(login, 0x2001, {0, 1});
  EXPECT_EQ(events.log, "");
}

// The whole sent packet is checked: command 0x2001, a 24-byte header ahead of the body, the golden
// body, and the option 3 and value 0x01020304 taken from the identity's SendOptions.
TEST(LoginProtocol, SendsTheGoldenBodyWithTheHostsSendOptions) {
  FakeConnection connection;
  CLogicServerLoginProtocol login;
  login.Attach(&connection);
  GoldenUser user;
  ASSERT_TRUE(login.SendLoginRequest(&user.identity, &user.profile, &user.store,
                                     GoldenUser::kLoginValue1, GoldenUser::kLoginValue2));
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].command, 0x2001);
  EXPECT_EQ(connection.sent[0].header.size(), 24u);
  EXPECT_EQ(connection.sent[0].body, GoldenLoginBody());
  EXPECT_EQ(connection.sent[0].option, 3);
  EXPECT_EQ(connection.sent[0].optionValue, 0x01020304u);
}

// Each refusal has its own cause: no attached connection, a null identity, a null profile, and a
// connection still in the connecting state. None of them may put a packet on the connection.
TEST(LoginProtocol, RefusesToSendWithoutConnectionOrUser) {
  GoldenUser user;
  CLogicServerLoginProtocol login;
  EXPECT_FALSE(
      login.SendLoginRequest(&user.identity, &user.profile, &user.store, 0, 0));  // detached
  FakeConnection connection;
  login.Attach(&connection);
  EXPECT_FALSE(login.SendLoginRequest(nullptr, &user.profile, &user.store, 0, 0));
  EXPECT_FALSE(login.SendLoginRequest(&user.identity, nullptr, &user.store, 0, 0));
  connection.state = Ombra::Client::Utility::kConnectionConnecting;
  EXPECT_FALSE(login.SendLoginRequest(&user.identity, &user.profile, &user.store, 0, 0));
  EXPECT_TRUE(connection.sent.empty());
}

// The packet is sized 3. The second two-byte write overflows it, and that overflow must stop Send
// even though the first value fitted.
TEST(OutgoingPacket, BodyThatOverflowedIsNeverSent) {
  FakeConnection connection;
  COutgoingPacket packet(&connection, 3);
  packet.Writer().WriteU16(0x1234);
  packet.Writer().WriteU16(0x5678);  // does not fit
  EXPECT_FALSE(packet.Send(0x2105));
  EXPECT_TRUE(connection.sent.empty());
}

// Without a connection even a one-byte write fails, and Send returns false.
TEST(OutgoingPacket, NullConnectionSendsNothing) {
  COutgoingPacket packet(nullptr, 1);
  EXPECT_FALSE(packet.Writer().WriteU8(0));
  EXPECT_FALSE(packet.Send(0x2105));
}

// Each test starts the clock at 1000000 ms. TickAt sets the time relative to that start and fires
// the periodic timer, so the tests speak in milliseconds after SetUp.
class HeartBeatTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000000;
    heartBeat.SetClock(&TestClock);
    heartBeat.Attach(&connection);
  }
  void TickAt(uint64_t msAfterStart) {
    g_now = 1000000 + msAfterStart;
    heartBeat.OnTimer(kPeriodicTimerId);
  }
  FakeConnection connection;
  CHeartBeatProtocol heartBeat;
};

// With a 30000 ms period, a beat goes out only when more than 15000 ms have passed since the last
// one. At 14000 nothing is sent; at 16000 one byte 0 goes out on 0x2105 with option 0. At 31000,
// exactly 15000 later, nothing is sent, and a tick 90000 late sends a single beat rather than one
// per missed period.
TEST_F(HeartBeatTiming, SendsOneZeroByteOnlyMoreThanHalfAPeriodAfterTheLast) {
  heartBeat.Start(30000);
  TickAt(14000);
  EXPECT_TRUE(connection.sent.empty());
  TickAt(16000);
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].command, 0x2105);
  EXPECT_EQ(connection.sent[0].body, std::vector<uint8_t>{0});
  EXPECT_EQ(connection.sent[0].option, 0);
  TickAt(16000 + 15000);  // exactly half a period: not yet
  EXPECT_EQ(connection.sent.size(), 1u);
  TickAt(16000 + 90000);  // late: one send, no catching up
  EXPECT_EQ(connection.sent.size(), 2u);
}

// Start with the same period keeps the reference from the first Start (1000000), so the tick at
// 16000 sends although the second Start was only 6000 earlier. Start with a different period
// resets the reference to now: Start(20000) at 26000 means a tick at 35000 (9000 later, not past
// 10000) sends nothing, while one at 37000 sends.
TEST_F(HeartBeatTiming, StartWithTheRunningPeriodKeepsTheLastSend) {
  heartBeat.Start(30000);
  g_now += 10000;
  heartBeat.Start(30000);
  TickAt(16000);
  EXPECT_EQ(connection.sent.size(), 1u);
  g_now += 10000;
  heartBeat.Start(20000);  // another period restarts from now
  TickAt(16000 + 10000 + 9000);
  EXPECT_EQ(connection.sent.size(), 1u);
  TickAt(16000 + 10000 + 11000);
  EXPECT_EQ(connection.sent.size(), 2u);
}

// A tick while idle sends nothing but leaves the heartbeat running. After Stop no tick sends, and
// a timer id other than kPeriodicTimerId is ignored as well.
TEST_F(HeartBeatTiming, SkipsSilentlyWhenNotConnectedOrStopped) {
  heartBeat.Start(30000);
  connection.state = Ombra::Client::Utility::kConnectionIdle;
  TickAt(20000);
  EXPECT_TRUE(connection.sent.empty());
  EXPECT_TRUE(heartBeat.IsRunning());
  connection.state = Ombra::Client::Utility::kConnectionConnected;
  heartBeat.Stop();
  TickAt(80000);
  EXPECT_TRUE(connection.sent.empty());
  heartBeat.OnTimer(kPeriodicTimerId + 1);
  EXPECT_TRUE(connection.sent.empty());
}

}  // namespace ProtocolFrameworkTestCases
