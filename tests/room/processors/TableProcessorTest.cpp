// The game rule and talk processors in a room with the real game program object, a real game
// program (ScriptedGame.exe) and the logic-server peer over loopback TCP: sitting down, the
// game's life with one replay and the leave, refusals, watching, removing a player, talk with
// the word filter, the server's table notice, and games that cannot start.
#include <gtest/gtest.h>

#include "room/game/GameMessages.h"
#include "tests/room/game/ExpectedBytes.h"
#include "tests/room/processors/ProcessorFixture.h"

namespace TableProcessorTestCases {
using namespace GameTest;
using Ombra::Client::Lobby::Room::Refactoring::kGameClose;
using Ombra::Client::Lobby::Room::Refactoring::kGameEnd;

// Four seats per table. ModeOf adds sizeof(kConfig), terminator included, into its offset.
const char kConfig[] = "<Room PerTableSeatCount=\"4\"/>";

// Each test calls MakeRoom and scripts the peer before Connect, which starts the peer.
class TableProcessorTest : public ::testing::Test {
 protected:
  // m_kind stays 0 until MakeRoom runs, so tests that never build a room through the fixture leave
  // no script files to remove.
  void TearDown() override {
    if (m_kind != 0) RemoveScriptFiles(Name());
  }
  // The self player enters the room idle with session 41. m_self and m_other are the wire copies
  // the peer puts into its seat replies, with other on seat 0 and self on seat 1 of kTableNo.
  void MakeRoom(uint16_t kind) {
    m_kind = kind;
    m_identity.reset(new FakeIdentity(m_userId));
    m_data.reset(new CRoomData(kServerId, kRoomId, kind, m_identity.get(), nullptr, kConfig));
    m_data->CreateTables(1, 5);
    const PlayerRecord self = MakePlayer(41, m_userId, L"self", kNoTable, kNoSeat, kStatusIdle);
    m_data->AddOrUpdatePlayer(&self);
    m_room.reset(new FakeGameRoom(*m_data));
    m_game.SetGameRoom(m_room.get());
    m_game.SetRoomData(m_data.get());
    m_rule.SetGameRoom(m_room.get());
    m_rule.SetGame(&m_game);
    m_rule.SetModifiableRoomData(m_data.get());
    // The recorder hears every rule event, and tests compare its event names in order.
    m_rule.AddEventHandler(&m_host, -1);
    m_talk.SetGameRoom(m_room.get());
    m_talk.SetGame(&m_game);
    m_talk.SetRoomData(m_data.get());
    m_self.userId = static_cast<uint32_t>(m_userId);
    m_self.sessionId = 41;
    m_self.name = "self";
    m_self.tableNo = kTableNo;
    m_self.seatNo = 1;
    m_other.userId = 900;
    m_other.sessionId = 40;
    m_other.name = "other";
    m_other.tableNo = kTableNo;
    m_other.seatNo = 0;
  }
  // Starts the peer and connects the processors to it.
  void Connect() {
    // The processors get the server only after the TCP connection succeeds, and are enabled last.
    m_peer.Start();
    ASSERT_TRUE(m_server.Connect(m_peer.Port()));
    m_rule.SetLogicServer(&m_server);
    m_talk.SetLogicServer(&m_server);
    m_rule.Enable();
    m_talk.Enable();
  }
  // The game program's script and its received-message log are both keyed by this name, so kind
  // and user id must match those given to MakeRoom.
  std::wstring Name() const { return BuildChannelName(kServerId, kRoomId, m_kind, m_userId); }
  // Pumps messages until the recorder has seen the event count times, giving up after guardMs.
  bool WaitFor(const std::string& event, int count = 1, DWORD guardMs = 15000) {
    return PumpUntil([&] { return m_host.Count(event) >= count; }, guardMs);
  }
  std::vector<uint16_t> Commands() {
    std::vector<uint16_t> commands;
    for (const PeerFrame& frame : m_peer.Received()) commands.push_back(frame.command);
    return commands;
  }
  // Returns the body of the first received frame with this command, or an empty body when none
  // came. Later frames with the same command are not looked at.
  std::vector<uint8_t> BodyOf(uint16_t command) {
    for (const PeerFrame& frame : m_peer.Received()) {
      if (frame.command == command) return frame.body;
    }
    return {};
  }
  // Writes the game script, sits on seat 1 of kTableNo and waits until the game reports ready.
  void SitDownAndPlay(const std::string& script) {
    WriteScript(Name(), script);
    ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, L"seat me"));
    ASSERT_TRUE(WaitFor("gameready"));
  }
  // The mode byte of a start information message: behind the title, the configuration and
  // the mode section's tag and length.
  static uint8_t ModeOf(const Bytes& startInfo) {
    // kConfig has 29 characters plus its terminator, so the offset is 16+1+1+2+1+4+30+1+4 = 60. A
    // message of 60 bytes or fewer gives 0xFF, which no test expects as a mode.
    const size_t at = 16 + 1 + 1 + 2 + 1 + 4 + sizeof(kConfig) + 1 + 4;
    return startInfo.size() > at ? startInfo[at] : 0xFF;
  }

  LogicServerPeer m_peer;
  // Each fixture gets its own user id, so channel names and script files do not collide between
  // tests.
  int m_userId = UniqueUserId();
  uint16_t m_kind = 0;
  WirePlayer m_self, m_other;
  std::unique_ptr<FakeIdentity> m_identity;
  std::unique_ptr<CRoomData> m_data;
  std::unique_ptr<FakeGameRoom> m_room;
  CRuleEventRecorder m_host;
  CGame m_game;
  CTestLogicServer m_server;
  CGameRuleProcessor m_rule{kRoomId};
  CTalkOnTableProcessor m_talk{kRoomId};
};

// The peer answers the sit with a seat list of both players, sends game data back as 0x2207, and
// accepts the replay and the leave. The game plays twice with the same script: it waits for two
// messages, sends three bytes as 0x601, waits for the relayed data and exits.
TEST_F(TableProcessorTest, SitDownPlaysRelaysGameDataReplaysOnceThenLeaves) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2205,
          {Frame(0x2207,
                 CWire().U32(kRoomId).U32(0).U16(1).U32(0).U32(3).U8('a').U8('b').U8('c').bytes)})
      .On(0x2209, {Frame(0x2209, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2202, {Frame(0x2202, Accepted())})
      .Serve();
  Connect();
  WriteScript(Name(), "ready\nrecv 2\nsend 0x601 0a0b0c\nrecv 1\nexit 0\n");
  ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, L"seat me"));
  EXPECT_FALSE(m_rule.SitDown(kTableNo, 1, 0, L"again")) << "a sit-down is pending";
  ASSERT_TRUE(WaitFor("left"));

  EXPECT_EQ((std::vector<std::string>{"sitdown", "gameready", "gameexited", "replay", "gameready",
                                      "gameexited", "left"}),
            m_host.events);
  // Game data goes out once per run, with 0x2209 between the runs and 0x2202 last.
  EXPECT_EQ((std::vector<uint16_t>{0x2201, 0x2205, 0x2209, 0x2205, 0x2202}), Commands());
  EXPECT_EQ(CWire().U8(0).U32(kRoomId).U32(kTableNo).U8(1).U8(0).Text("seat me").bytes,
            BodyOf(0x2201));
  // The game's three bytes go out after room and table, behind a 16-bit length of 3.
  EXPECT_EQ(CWire().U32(kRoomId).U32(kTableNo).U16(3).U8(0x0a).U8(0x0b).U8(0x0c).bytes,
            BodyOf(0x2205));
  EXPECT_EQ(CWire().U32(kRoomId).U8(1).U32(kTableNo).bytes, BodyOf(0x2202));

  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(6u, received.size());
  // On each run the game receives message 2, then message 3, then the relayed bytes as 0x602.
  const uint16_t expectedIds[] = {2, 3, 0x602, 2, 3, 0x602};
  for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(expectedIds[i], IdOf(received[i])) << i;
  // The mode is 1 on the first start and 3 on the replay.
  EXPECT_EQ(1, ModeOf(received[0]));
  EXPECT_EQ(3, ModeOf(received[3]));
  EXPECT_EQ(Message(0x602, {'a', 'b', 'c'}), received[2]);
  EXPECT_EQ(2, received[1][16 + 1]) << "two players in the list";
  // After the leave, the room data holds no table for self.
  EXPECT_EQ(nullptr, m_data->GetSelfTable());
}

// Other sits on seat 7 of a four-seat table, so the list containing it is not sent at all. The
// game gets only the start and then the relayed byte, which is why its script waits for one
// message first.
TEST_F(TableProcessorTest, APlayerOnASeatTheTableDoesNotHaveKeepsTheWholePlayerListBack) {
  MakeRoom(kScriptedGame);
  m_other.seatNo = 7;  // the room's tables have four seats
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2205, {Frame(0x2207, CWire().U32(kRoomId).U32(0).U16(1).U32(0).U32(1).U8('z').bytes)})
      .Serve();
  Connect();
  // The channel keeps order: a player list would come between the start and the relayed data.
  WriteScript(Name(), "ready\nrecv 1\nsend 0x601 0a\nrecv 1\nexit 0\n");
  ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  ASSERT_TRUE(WaitFor("gameexited"));
  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(2, IdOf(received[0]));
  EXPECT_EQ(Message(0x602, {'z'}), received[1]) << "no list that leaves a seated player out";
}

// The peer answers the sit with result 74, then 300 ms later with result 5 and the text full, then
// waits for a second sit. Result 74 leaves the request pending, so the next SitDown is refused.
// Result 5 ends it and reaches the host as sitdownfailed with its text, after which a third
// SitDown goes out.
TEST_F(TableProcessorTest, ARefusedSitDownEndsThePendingRequestButResult74DoesNot) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .Expect(0x2201)
      .Push(0x2201,
            CWire().U16(74).U8(0).U32(kRoomId).U32(kTableNo).U8(1).U32(0).Text("queued").bytes)
      .Delay(300)
      .Push(0x2201, CWire().U16(5).U8(0).U32(kRoomId).U32(kTableNo).U8(1).U32(0).Text("full").bytes)
      .Expect(0x2201)
      .WaitClosed();
  Connect();
  ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  ASSERT_TRUE(WaitFor("result74"));
  EXPECT_FALSE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  ASSERT_TRUE(WaitFor("sitdownfailed"));
  EXPECT_EQ(L"full", m_host.lastText);
  EXPECT_FALSE(m_game.IsStarted());
  EXPECT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  EXPECT_TRUE(m_peer.WaitReceived(2, 5000));
}

// With the server not yet connected the send fails, SitDown returns false and no request is left
// pending. After connecting, the next SitDown goes out.
TEST_F(TableProcessorTest, ASitDownThatCannotBeSentLeavesNoRequestPending) {
  MakeRoom(kScriptedGame);
  m_rule.SetLogicServer(&m_server);  // its connection is not connected yet
  m_rule.Enable();
  EXPECT_FALSE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  EXPECT_FALSE(m_rule.TableActions().IsRequestPending());
  m_peer.Accept().Expect(0x2201).WaitClosed();
  Connect();
  EXPECT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr)) << "nothing was pending";
  EXPECT_TRUE(m_peer.WaitReceived(1, 5000));
}

// The peer closes after reading the sit. Once the server has seen the close, the pending request
// is cleared.
TEST_F(TableProcessorTest, LosingTheServerEndsThePendingRequest) {
  MakeRoom(kScriptedGame);
  m_peer.Accept().Expect(0x2201).Close();
  Connect();
  ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  EXPECT_TRUE(m_rule.TableActions().IsRequestPending());
  ASSERT_TRUE(PumpUntil([this] { return m_server.closed; }));
  EXPECT_FALSE(m_rule.TableActions().IsRequestPending());
}

// After Disable each request is refused at once, and 200 ms of pumping shows nothing reached the
// peer.
TEST_F(TableProcessorTest, ADisabledRuleProcessorRefusesRequestsWithoutSending) {
  MakeRoom(kScriptedGame);
  m_peer.Accept().WaitClosed();
  Connect();
  m_rule.Disable();
  EXPECT_FALSE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  EXPECT_FALSE(m_rule.WatchTable(kTableNo, 1, nullptr));
  EXPECT_FALSE(m_rule.KickPlayer(1, 2));
  PumpFor(200);
  EXPECT_TRUE(m_peer.Received().empty());
}

// Watching seat 2 starts the game in mode 2. When the game sends 0x501, the processor asks to stop
// watching with 0x2204, sends the game kGameClose, and the game returns to idle.
TEST_F(TableProcessorTest, AWatcherWhoseGameAsksToLeaveStopsWatching) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .On(0x2203, {Frame(0x2203, CWire().U16(0).U32(kRoomId).U32(kTableNo).U8(2).bytes)})
      .On(0x2204, {Frame(0x2204, CWire().U16(0).U32(kRoomId).U32(kTableNo).bytes)})
      .Serve();
  Connect();
  WriteScript(Name(), "ready\nrecv 1\nsend 0x501\nuntilclose\n");
  ASSERT_TRUE(m_rule.WatchTable(kTableNo, 2, L""));
  ASSERT_TRUE(WaitFor("stoppedwatching"));
  ASSERT_TRUE(PumpUntil([this] { return m_game.GetState() == kGameIdle; }));
  EXPECT_EQ((std::vector<std::string>{"watch", "gameready", "stoppedwatching"}), m_host.events);
  EXPECT_EQ((std::vector<uint16_t>{0x2203, 0x2204}), Commands());
  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(2, ModeOf(received[0]));
  EXPECT_EQ(Message(kGameClose, {}), received[1]);
  EXPECT_EQ(nullptr, m_data->GetSelfTable());
}

// The game sends 0x504 with 7 then 9, and the 0x2211 request carries 9 then 7 after the room id.
// Leaving the table then closes the game, with kGameClose as its last message.
TEST_F(TableProcessorTest, TheGameRemovesAPlayerWithItsTwoValuesSwapped) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2202, {Frame(0x2202, Accepted())})
      .Serve();
  Connect();
  SitDownAndPlay("ready\nrecv 2\nsend 0x504 0000000700000009\nuntilclose\n");
  ASSERT_TRUE(PumpUntil([this] { return Commands().size() >= 2; }));
  EXPECT_EQ(CWire().U32(kRoomId).U32(9).U32(7).bytes, BodyOf(0x2211));
  ASSERT_TRUE(m_rule.LeaveTable(kTableNo, 0));
  ASSERT_TRUE(WaitFor("left"));
  ASSERT_TRUE(PumpUntil([this] { return m_game.GetState() == kGameIdle; }));
  EXPECT_EQ(Message(kGameClose, {}), ReadLog(Name()).back());
}

// The peer answers the talk with a line for this table, a line for the next table and a refusal.
// Only the first line and the refusal reach the game, as 0x804 and 0x801, behind the start and the
// player list.
TEST_F(TableProcessorTest, TalkGoesOutFilteredAndTheTablesLinesAndRefusalsComeBack) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x220C,
          {Frame(0x220D, CWire().U32(kRoomId).U32(kTableNo).U32(11).U32(22).Text("hello").bytes),
           Frame(0x220D,
                 CWire().U32(kRoomId).U32(kTableNo + 1).U32(11).U32(22).Text("elsewhere").bytes),
           Frame(0x220C, CWire().U16(1).U32(kRoomId).U32(kTableNo).Text("too fast").bytes)})
      .On(0x2202, {Frame(0x2202, Accepted())})
      .Serve();
  Connect();
  EXPECT_FALSE(m_talk.Talk(L"nobody hears this")) << "no table yet";
  // The game says "Darn it" as a packet string.
  SitDownAndPlay("ready\nrecv 2\nsend 0x803 00084461726e20697400\nrecv 2\nuntilclose\n");
  ASSERT_TRUE(PumpUntil([this] { return ReadLog(Name()).size() >= 4; }));
  // The word filter replaces the first word with asterisks before the text goes out as 0x220C.
  EXPECT_EQ(CWire().U32(kRoomId).U32(kTableNo).Text("**** it").bytes, BodyOf(0x220C));
  const std::vector<Bytes> received = ReadLog(Name());
  Bytes relayed;
  // Of the line's two numbers, only 22 goes to the game, written by Be in 4 bytes ahead of the
  // text.
  Be(relayed, 22, 4);
  PacketString(relayed, "hello");
  EXPECT_EQ(Message(0x804, relayed), received[2]);
  Bytes refused;
  PacketString(refused, "too fast");
  EXPECT_EQ(Message(0x801, refused), received[3]);
  ASSERT_TRUE(m_rule.LeaveTable(kTableNo, 1));
  ASSERT_TRUE(WaitFor("left"));
}

// The game's 0x102 makes the processor send 0x2206; the peer accepts and then sends a table notice
// with 5, 6 and over. The game receives 0x103 and then kGameEnd carrying those values. The host
// sees status2 once and no gameexited, and self ends at no table.
TEST_F(TableProcessorTest, TheServersTableNoticeEndsTheGameAndLeavesTheTable) {
  MakeRoom(kScriptedGame);
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2206, {Frame(0x2206, CWire().U16(0).U32(kRoomId).bytes),
                   Frame(0x220A, CWire().U32(kRoomId).U32(5).U16(6).Text("over").bytes)})
      .Serve();
  Connect();
  SitDownAndPlay("ready\nrecv 2\nsend 0x102\nuntilclose\n");
  ASSERT_TRUE(WaitFor("tablenotice"));
  ASSERT_TRUE(PumpUntil([this] { return m_game.GetState() == kGameIdle; }));
  EXPECT_EQ(1, m_host.Count("status2"));
  EXPECT_EQ(0, m_host.Count("gameexited"));
  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(4u, received.size());
  EXPECT_EQ(Message(0x103, {}), received[2]);
  EXPECT_EQ(
      Message(kGameEnd, Ombra::Client::Lobby::Room::Refactoring::BuildEndGameBody(5, 6, L"over")),
      received[3]);
  EXPECT_EQ(nullptr, m_data->GetSelfTable());
}

// In a kOutsideGame room the game cannot start, so once the seat or watch is accepted exactly one
// leave request of the matching kind follows, with gamestartfailed reported once. Each case builds
// its own identity, peer, room data and processors, and the fixture's m_kind stays 0.
TEST_F(TableProcessorTest, AGameThatCannotStartLeavesTheTableOnceWithTheRightRequest) {
  struct Case {
    const char* what;
    bool watch;
    uint16_t leave;
  } cases[] = {{"seated", false, 0x2202}, {"watching", true, 0x2204}};
  for (const Case& c : cases) {
    FakeIdentity identity(UniqueUserId());
    WirePlayer self;
    self.userId = static_cast<uint32_t>(identity.GetUserId());
    self.sessionId = 41;
    self.tableNo = kTableNo;
    self.seatNo = 1;
    LogicServerPeer peer;
    peer.Accept()
        .On(0x2201, {Frame(0x2201, SeatAccepted(1, {self}))})
        .On(0x2203, {Frame(0x2203, CWire().U16(0).U32(kRoomId).U32(kTableNo).U8(2).bytes)})
        .On(0x2202, {Frame(0x2202, Accepted())})
        .On(0x2204, {Frame(0x2204, CWire().U16(0).U32(kRoomId).U32(kTableNo).bytes)})
        .Serve();
    peer.Start();
    CRoomData data(kServerId, kRoomId, kOutsideGame, &identity, nullptr, kConfig);
    data.CreateTables(1, 5);
    const PlayerRecord idle =
        MakePlayer(41, identity.GetUserId(), L"self", kNoTable, kNoSeat, kStatusIdle);
    data.AddOrUpdatePlayer(&idle);
    FakeGameRoom room(data);
    CRuleEventRecorder host;
    CGame game;
    CTestLogicServer server;
    CGameRuleProcessor rule(kRoomId);
    game.SetGameRoom(&room);
    game.SetRoomData(&data);
    rule.SetGameRoom(&room);
    rule.SetGame(&game);
    rule.SetModifiableRoomData(&data);
    rule.AddEventHandler(&host, -1);
    ASSERT_TRUE(server.Connect(peer.Port())) << c.what;
    rule.SetLogicServer(&server);
    rule.Enable();
    ASSERT_TRUE(c.watch ? rule.WatchTable(kTableNo, 2, nullptr)
                        : rule.SitDown(kTableNo, 1, 0, nullptr))
        << c.what;
    ASSERT_TRUE(PumpUntil([&] { return host.Count(c.watch ? "stoppedwatching" : "left") == 1; }))
        << c.what;
    // Extra pumping gives any second leave request time to arrive before the commands are
    // compared.
    PumpFor(300);
    std::vector<uint16_t> commands;
    for (const PeerFrame& frame : peer.Received()) commands.push_back(frame.command);
    EXPECT_EQ((std::vector<uint16_t>{static_cast<uint16_t>(c.watch ? 0x2203 : 0x2201), c.leave}),
              commands)
        << c.what;
    EXPECT_EQ(1, host.Count("gamestartfailed")) << c.what;
    EXPECT_FALSE(game.IsStarted()) << c.what;
  }
}

}  // namespace TableProcessorTestCases

namespace TableProcessorTestCases {
using namespace GameTest;

// No script is written here. Over two runs the demo game sends hello table as talk and the nine
// bytes demo move as game data, and ends on its own with a notice to the host each run. The peer
// echoes a talk line and relayed data, and accepts the replay and the leave.
TEST_F(TableProcessorTest, TheDemoGameGetsItsStartSendsItsMessagesAndEndsOnItsOwn) {
  MakeRoom(kDemoGame);
  m_peer.Accept()
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2205,
          {Frame(0x2207, CWire().U32(kRoomId).U32(0).U16(1).U32(0).U32(2).U8('o').U8('k').bytes)})
      .On(0x220C,
          {Frame(0x220D, CWire().U32(kRoomId).U32(kTableNo).U32(1).U32(2).Text("hi demo").bytes)})
      .On(0x2209, {Frame(0x2209, SeatAccepted(1, {m_other, m_self}))})
      .On(0x2202, {Frame(0x2202, Accepted())})
      .Serve();
  Connect();
  ASSERT_TRUE(m_rule.SitDown(kTableNo, 1, 0, nullptr));
  // Two runs of the demo game, started and ended by the room: about 4 s on an idle machine.
  ASSERT_TRUE(WaitFor("left", 1, 60000));
  EXPECT_EQ((std::vector<std::string>{"sitdown", "gameready", "gamenotice", "gameexited", "replay",
                                      "gameready", "gamenotice", "gameexited", "left"}),
            m_host.events);
  EXPECT_EQ(CWire().U32(kRoomId).U32(kTableNo).Text("hello table").bytes, BodyOf(0x220C));
  EXPECT_EQ(CWire()
                .U32(kRoomId)
                .U32(kTableNo)
                .U16(9)
                .Append({'d', 'e', 'm', 'o', ' ', 'm', 'o', 'v', 'e'})
                .bytes,
            BodyOf(0x2205));
}

}  // namespace TableProcessorTestCases
