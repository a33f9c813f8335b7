// The room-data update processor on a real logic-server connection (Network.dll) to the
// logic-server peer over loopback TCP, on its own and inside an opened game room: the
// view-part request reaches the server, and the room events and the snapshot that the
// server pushes reach the room data and the host's handlers.
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "room/logicserver/LogicServer.h"
#include "room/manager/GameRoom.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/room/processors/Fixture.h"

namespace RoomEventsTest {
namespace {

using Ombra::Peers::LogicServerPeer;
using Ombra::Peers::PeerFrame;

// Records only whether login finished or failed. A close also counts as a failure, so the wait in
// LogIn ends when the connection drops.
class ReadyEvents : public LS::ILogicServerEvent {
 public:
  void OnLogicServerReady(LS::ILogicServer*) override { ready = true; }
  void OnLogicServerFailed(LS::ILogicServer*, int, int) override { failed = true; }
  void OnLogicServerClosed(LS::ILogicServer*, int) override { failed = true; }
  void OnDirectMessage(LS::ILogicServer*, uint16_t, uint32_t, const wchar_t*, const char*,
                       uint16_t) override {}
  void OnDirectMessageType1(LS::ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType4(LS::ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType2(LS::ILogicServer*, const wchar_t*) override {}
  void OnDirectMessageType3(LS::ILogicServer*, uint32_t, const wchar_t*, const char*,
                            uint16_t) override {}
  void OnDirectMessageType5(LS::ILogicServer*, const char*, uint16_t) override {}
  bool ready = false;
  bool failed = false;
};

// Login accepted: result 0, the session (the room's own session id), a value.
constexpr int kLoginSession = 900;
// Result 0, then session 900, which the room's own session id must match, then 9.
std::vector<uint8_t> LoginAccepted() { return CWire().U16(0).U32(kLoginSession).U32(9).bytes; }

// The last body the client sent with the command.
std::vector<uint8_t> LastSent(LogicServerPeer& peer, uint16_t command) {
  // Scans every frame, so the last match wins. An empty body means the command was never sent, and
  // the 20-byte check in ExpectWholeRoomRequest then fails.
  std::vector<uint8_t> body;
  for (const PeerFrame& frame : peer.Received()) {
    if (frame.command == command) body = frame.body;
  }
  return body;
}

// Five 32-bit fields, 20 bytes: the room id, the first and last table of the fixture, then two
// fields of all ones.
void ExpectWholeRoomRequest(const std::vector<uint8_t>& request) {
  ASSERT_EQ(20u, request.size());
  EXPECT_EQ(static_cast<uint32_t>(kRoomId), ReadU32At(request, 0));
  EXPECT_EQ(static_cast<uint32_t>(kFirstTable), ReadU32At(request, 4));
  EXPECT_EQ(static_cast<uint32_t>(kLastTable), ReadU32At(request, 8));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32At(request, 12));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32At(request, 16));
}

// A peer, the host's user objects, and a connection logged in to the peer.
class RoomOnLoopback : public ::testing::Test {
 protected:
  // The logged-in connection, or null (the failure is recorded). Start the peer first.
  std::unique_ptr<LS::CLogicServer> LogIn() {
    // Not under test here: hang guards, like the waits of the test.
    LS::LogicServerTimeouts timeouts;
    // Each stage is bounded, so a silent peer fails the test instead of hanging it.
    timeouts.connectMs = Ombra::TestSupport::HangGuardMs(5000);
    timeouts.loginMs = Ombra::TestSupport::HangGuardMs(5000);
    std::unique_ptr<LS::CLogicServer> server(new LS::CLogicServer(
        1, L"127.0.0.1", peer.Port(), &identity, &profile, 0, nullptr, 0, timeouts));
    // The handler is registered before ConnectNext, so neither the ready event nor the failed one
    // can come before anyone listens.
    server->AddEventHandler(&serverEvents);
    EXPECT_TRUE(server->ConnectNext());
    // Waits up to 10000 ms for either outcome. The ready check below decides, and it records the
    // peer's error text when login did not finish.
    EXPECT_TRUE(PumpUntil([&] { return serverEvents.ready || serverEvents.failed; }, 10000));
    if (!serverEvents.ready) {
      ADD_FAILURE() << "no login: " << peer.Error();
      return nullptr;
    }
    return server;
  }

  LogicServerPeer peer;
  FakeIdentity identity{kSelfUserId};
  FakeProfile profile;
  ReadyEvents serverEvents;
};

// Players 1 and 2 enter, 1 sits at table 3, and event 2 names session 99, which the room does not
// hold. The snapshot then adds session 7, so the room ends with three players.
TEST_F(RoomOnLoopback, PushedEventsAndSnapshotReachTheRoomAndItsHandlers) {
  const std::vector<uint8_t> events = EventsBody(
      kRoomId, {Event(1, PlayerBytes(Player(1, 10))), Event(1, PlayerBytes(Player(2, 20))),
                Event(3, SitFields(1, 3, 0, 5)), Event(2, SessionFields(99))});
  const std::vector<uint8_t> snapshot =
      SnapshotBody(kRoomId, {TableEntry(3, 0x81), TableEntry(4, 0)},
                   {Player(1, 10, 3, 0, 3), Player(2, 20, 4, 1, 1), Player(7, 70, 4, 1, 4)});
  // The peer's script runs in order: it answers login, waits for the view-part request, pushes the
  // events, a refused view part and the snapshot, then waits for the client to close.
  peer.Accept()
      .Expect(0x2001)
      .Push(0x2001, LoginAccepted())
      .Expect(kViewPartCommand)
      .Push(kRoomEventsCommand, events)
      .Push(kViewPartCommand, CWire().U16(2).Text("refused").bytes)  // changes nothing
      .Push(kViewPartCommand, snapshot)
      .WaitClosed();
  peer.Start();

  std::unique_ptr<LS::CLogicServer> server = LogIn();
  ASSERT_TRUE(server);

  CRoomData data(1, kRoomId, 3, &identity, nullptr, "<Room PerTableSeatCount=\"4\"/>");
  data.CreateTables(kFirstTable, kLastTable);
  FakeGameRoom room(data);
  RecordingHandler handler;
  {
    CRoomDataUpdateProcessor processor(kRoomId);
    processor.SetGameRoom(&room);
    // The fake room is passed as the modifiable data; the checks below read data, so the fake
    // room's changes must reach data.
    processor.SetModifiableRoomData(&room);
    processor.AddEventHandler(&handler, 0);
    processor.SetLogicServer(server.get());
    processor.RequestViewPart();
    ASSERT_TRUE(
        PumpUntil([&] { return handler.eventPackets >= 1 && handler.viewParts >= 1; }, 10000))
        << peer.Error();
    // Detaches inside the block, before the processor is destroyed at the closing brace.
    processor.SetLogicServer(nullptr);
  }
  EXPECT_EQ(1, handler.eventPackets);
  EXPECT_EQ(1, handler.viewParts);
  EXPECT_EQ(&room, handler.lastRoom);
  EXPECT_EQ(3, data.GetPlayerCount());
  // Table 3's entry has flags 0x81, which carry the playing bit.
  EXPECT_TRUE(data.GetTable(3)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(1)->IsPlaying());
  EXPECT_EQ(1, data.GetTable(3)->GetPlayerAtSeat(0)->GetSessionId());
  EXPECT_EQ(2, data.GetTable(4)->GetPlayerAtSeat(1)->GetSessionId());
  ASSERT_NE(nullptr, data.FindPlayer(7));
  EXPECT_TRUE(data.FindPlayer(7)->IsWatching());

  // Resetting the connection closes it, which ends the peer's WaitClosed step, so WaitDone can
  // return.
  server.reset();
  ASSERT_TRUE(peer.WaitDone(10000));
  EXPECT_EQ("", peer.Error());
  ExpectWholeRoomRequest(LastSent(peer, kViewPartCommand));
}

// The parts a room gets from the game components; here only the room-data update processor.
class UpdateOnlyParts : public IGameRoomParts {
 public:
  // The same processor is returned under both interfaces, so the room's wiring and the test's
  // GetRoomDataUpdateProcessor reach one object. Every other part is null.
  explicit UpdateOnlyParts(int roomId) : processor(roomId) {}
  IGame* GetGame() override { return nullptr; }
  IGameRoomAware* GetGameAsRoomAware() override { return nullptr; }
  IRoomDataAware* GetGameAsRoomDataAware() override { return nullptr; }
  IRoomProcessor* GetRoomDataUpdateProcessor() override { return &processor; }
  IRoomProcessor* GetGameRuleProcessor() override { return nullptr; }
  IRoomProcessor* GetTalkProcessor() override { return nullptr; }
  IRoomDataUpdateProcessor* GetRoomDataUpdateInterface() override { return &processor; }
  IGameRuleProcessor* GetGameRuleInterface() override { return nullptr; }

  CRoomDataUpdateProcessor processor;
};

// The factory that CGameRoom calls for its parts.
std::unique_ptr<IGameRoomParts> MakeUpdateOnlyParts(int roomId) {
  return std::unique_ptr<IGameRoomParts>(new UpdateOnlyParts(roomId));
}

// A disconnect counts as a failure, so the wait for entry ends on either outcome.
class RoomEvents : public IGameRoomEvent {
 public:
  void OnRoomEntered(IGameRoom*, IEnterRoomData*) override { ++entered; }
  void OnRoomEnterFailed(IGameRoom*, int, const char*) override { ++failed; }
  void OnRoomClosed(IGameRoom*) override { ++closed; }
  void OnRoomDisconnected(IGameRoom*) override { ++failed; }
  int entered = 0;
  int failed = 0;
  int closed = 0;
};

// Enter accepted: result, a byte, room id, table range, the local player's record, no
// extra bytes, no flags.
std::vector<uint8_t> EnterAccepted() {
  return CWire()
      .U16(0)
      .U8(0)
      .U32(kRoomId)
      .U32(kFirstTable)
      .U32(kLastTable)
      .Append(PlayerBytes(Player(kLoginSession, kSelfUserId)))
      .U16(0)
      .U32(0)
      .bytes;
}

// Session 900 sits at table 2 seat 0 through the events. The snapshot then lists it at table 9,
// yet the checks below find it still at table 2.
TEST_F(RoomOnLoopback, OpenedRoomKeepsItsTablesCurrentAndTellsTheHost) {
  // The local player sits down; then a snapshot of its table that does not list it.
  const std::vector<uint8_t> events = EventsBody(
      kRoomId, {Event(1, PlayerBytes(Player(1, 10))), Event(3, SitFields(kLoginSession, 2, 0, 0)),
                Event(3, SitFields(1, 2, 1, 0)), Event(10, TableFields(2))});
  const std::vector<uint8_t> snapshot =
      SnapshotBody(kRoomId, {TableEntry(2, 0x01), TableEntry(5, 0x80)},
                   {Player(1, 10, 2, 1, 3), Player(kLoginSession, kSelfUserId, 9, 3, 1),
                    Player(8, 80, 5, 0, 1)});
  // Four frames are expected from the client: login, enter, view part, and 0x2102 after Close.
  // WaitReceived(4) below waits for all four.
  peer.Accept()
      .Expect(0x2001)
      .Push(0x2001, LoginAccepted())
      .Expect(0x2101)
      .Push(0x2101, EnterAccepted())
      .Expect(kViewPartCommand)
      .Push(kRoomEventsCommand, events)
      .Push(kViewPartCommand, snapshot)
      .Expect(0x2102)
      .WaitClosed();
  peer.Start();

  std::unique_ptr<LS::CLogicServer> server = LogIn();
  ASSERT_TRUE(server);

  std::unique_ptr<CGameRoom> room(new CGameRoom(
      1, kRoomId, 3, &identity, &profile, "<Room PerTableSeatCount=\"4\"/>", &MakeUpdateOnlyParts));
  RoomEvents roomEvents;
  RecordingHandler host;
  room->AddEventHandler(&roomEvents, -1);
  IRoomDataUpdateProcessor* updates = room->GetRoomDataUpdateProcessor();
  ASSERT_NE(nullptr, updates);
  updates->AddEventHandler(&host, -1);
  // Attaching starts the enter request that the peer answers with EnterAccepted.
  ASSERT_TRUE(room->AttachLogicServer(server.get()));
  ASSERT_TRUE(PumpUntil([&] { return roomEvents.entered + roomEvents.failed > 0; }, 10000))
      << peer.Error();
  ASSERT_EQ(1, roomEvents.entered);
  ASSERT_NE(nullptr, room->GetSelfPlayer());

  updates->RequestViewPart();
  ASSERT_TRUE(PumpUntil([&] { return host.eventPackets >= 1 && host.viewParts >= 1; }, 10000))
      << peer.Error();
  EXPECT_EQ(room.get(), host.lastRoom);
  EXPECT_EQ(3, room->GetPlayerCount());
  ITable* table = room->GetTable(2);
  EXPECT_TRUE(table->IsPlaying());
  EXPECT_EQ(kLoginSession, table->GetPlayerAtSeat(0)->GetSessionId());  // kept although not listed
  EXPECT_EQ(1, table->GetPlayerAtSeat(1)->GetSessionId());
  EXPECT_EQ(2, room->GetSelfPlayer()->GetTableNo());
  EXPECT_TRUE(room->GetSelfPlayer()->IsPlaying());
  // Table 5's flags 0x80 set the table flag without the playing bit.
  EXPECT_TRUE(room->GetTable(5)->GetTableFlag());
  EXPECT_EQ(8, room->GetTable(5)->GetPlayerAtSeat(0)->GetSessionId());

  // The closed event is counted before Close returns, but its frame may reach the peer later,
  // hence the wait for four frames.
  room->Close();
  EXPECT_EQ(1, roomEvents.closed);
  ASSERT_TRUE(peer.WaitReceived(4, 10000));
  // The room was given server.get(), so the handler is removed and the room destroyed before the
  // server.
  updates->RemoveEventHandler(&host);
  room.reset();
  server.reset();
  ASSERT_TRUE(peer.WaitDone(10000));
  EXPECT_EQ("", peer.Error());
  ExpectWholeRoomRequest(LastSent(peer, kViewPartCommand));
}

}  // namespace
}  // namespace RoomEventsTest
