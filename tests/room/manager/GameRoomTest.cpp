// The game room with its own processors over a connection played in memory: handing parts
// to processors, entering, refusals, leaving and losing the server.
#include "tests/room/manager/RoomTestHost.h"

#include <gtest/gtest.h>

#include "room/manager/GameRoom.h"
#include "room/protocol/Commands.h"
#include "tests/support/FakeLogicServer.h"

namespace Ombra {
namespace Client {
namespace Testing {
namespace {

using Client::Protocol::kCmdEnterRoom;
using Client::Protocol::kCmdLeaveRoom;
using Bytes = std::vector<uint8_t>;
using TestSupport::FakeLogicServer;

// Together with kRoom, this gives the "3/42" of every event line.
constexpr int kServer = 3;
constexpr int kRoom = 42;
constexpr uint32_t kSession = 77;  // the server's login session

// Start always succeeds; Stop and Close are counted; every send fails. Only the room's calls into
// it are recorded.
class FakeGame : public IGame, public IGameRoomAware, public IRoomDataAware {
 public:
  void AddEventHandler(IGameEvent* handler) override { handlers.Add(handler); }
  void RemoveEventHandler(IGameEvent* handler) override { handlers.Remove(handler); }
  // Assigns true and returns it.
  bool Start() override { return started = true; }
  // The comma operator counts the stop and clears started in one statement.
  void Stop() override { ++stops, started = false; }
  bool SendGameMessage(int, const void*, uint32_t) override { return false; }
  void Close() override { ++closes, started = false; }
  void SetTitle(const wchar_t*) override {}
  bool IsStarted() override { return started; }
  bool SendStartInfo(const uint8_t*, IPlayer*, uint8_t) override { return false; }
  bool SendPlayerList(IPlayer**, uint32_t) override { return false; }
  bool SendRecord201(IPlayer*) override { return false; }
  bool SendValue203(uint32_t) override { return false; }
  bool SendValue301(uint32_t) override { return false; }
  bool SendValue302(uint32_t) override { return false; }
  bool SendRecord701(IPlayer*) override { return false; }
  bool SendValue702(uint32_t) override { return false; }
  bool SendSignal103() override { return false; }
  bool SendValue202(uint32_t) override { return false; }
  bool SendSignal401() override { return false; }
  bool SendSignal402() override { return false; }
  bool SendValueText005(uint32_t, const wchar_t*) override { return false; }
  bool EndGame(uint32_t, uint16_t, const wchar_t*) override { return false; }
  bool SendText801(const wchar_t*) override { return false; }
  // Kept so a test can check that the room hands itself over.
  void SetGameRoom(IGameRoom* room) override { this->room = room; }
  // Kept so a test can check that the game sees the room's own data.
  void SetRoomData(IRoomData* data) override { roomData = data; }

  Utility::TListenerRegistry<IGameEvent> handlers;
  bool started = false;
  int stops = 0;
  int closes = 0;
  IGameRoom* room = nullptr;
  IRoomData* roomData = nullptr;
};

// Every processor getter returns null, so the room gets only the game from these parts.
class FakeParts : public IGameRoomParts {
 public:
  IGame* GetGame() override { return &game; }
  IGameRoomAware* GetGameAsRoomAware() override { return &game; }
  IRoomDataAware* GetGameAsRoomDataAware() override { return &game; }
  IRoomProcessor* GetRoomDataUpdateProcessor() override { return nullptr; }
  IRoomProcessor* GetGameRuleProcessor() override { return nullptr; }
  IRoomProcessor* GetTalkProcessor() override { return nullptr; }
  IRoomDataUpdateProcessor* GetRoomDataUpdateInterface() override { return nullptr; }
  IGameRuleProcessor* GetGameRuleInterface() override { return nullptr; }
  // Set by MakeFakeParts, so the fixture can reach the game inside parts the room holds.
  static FakeGame* last;
  FakeGame game;
};
FakeGame* FakeParts::last = nullptr;

// The argument is ignored; each call records its game in FakeParts::last, replacing the earlier
// one.
std::unique_ptr<IGameRoomParts> MakeFakeParts(int) {
  std::unique_ptr<FakeParts> parts(new FakeParts());
  FakeParts::last = &parts->game;
  return parts;
}

// A processor of the host that knows only its room.
class RoomOnlyProcessor : public TRoomProcessorBase<IRoomProcessor> {
 public:
  // Counts the calls and still passes the room on, so GetGameRoom works.
  void SetGameRoom(IGameRoom* room) override {
    ++roomCalls;
    TRoomProcessorBase<IRoomProcessor>::SetGameRoom(room);
  }
  int roomCalls = 0;
};

// A processor of the host that takes every part.
class FullProcessor : public TRoomProcessorBase<IRoomProcessor>,
                      public CRoomDataAwareBase,
                      public CRoomDataModifierBase,
                      public CLogicServerAwareBase,
                      public CGameAwareBase {};

class CountingVisitor : public IRoomProcessorVisitor {
 public:
  // Counts every processor it is shown and returns true each time.
  bool Visit(IRoomProcessor*) override { return ++count, true; }
  int count = 0;
};

class GameRoomTest : public ::testing::Test {
 protected:
  // room is declared before game, so game binds to FakeParts::last only after the room's
  // constructor has run MakeFakeParts; user comes first because the room is given its identity and
  // profile.
  GameRoomTest()
      : room(new CGameRoom(kServer, kRoom, 5, &user.identity, &user.profile, "<Room/>",
                           &MakeFakeParts)),
        game(*FakeParts::last) {
    room->AddEventHandler(&events, 0);
  }
  // The default table value leaves self at no table; Enter(5) seats self at table 5, which changes
  // what losing the server does.
  void Enter(uint32_t selfTable = 0xFFFFFFFFu) {
    ASSERT_TRUE(room->AttachLogicServer(&server));
    // The answer is handled inside Deliver, so the state can be checked right after it.
    server.connection.Deliver(kCmdEnterRoom,
                              EnterAccepted(kRoom, 1, 10, SelfPlayer(77, selfTable)));
    ASSERT_EQ(kRoomEntered, room->GetState());
  }

  HostUser user;
  FakeLogicServer server{kServer, kSession};
  RoomEvents events;
  std::unique_ptr<CGameRoom> room;
  FakeGame& game;
};

TEST_F(GameRoomTest, CloseOfARoomNeverAttachedReportsClosedAtOnce) {
  room->Close();
  // Nothing was attached, so closing sends nothing and reports closed at once.
  EXPECT_EQ(std::vector<std::string>{"closed 3/42"}, events.log);
  EXPECT_EQ(0u, server.connection.sent.size());
}

TEST_F(GameRoomTest, ProcessorsGetOnlyThePartsTheyTakeAndAreKeptOnce) {
  RoomOnlyProcessor roomOnly;
  room->AddProcessor(&roomOnly);
  // A second add of the same processor and a null add change nothing, so only three processors are
  // visited.
  room->AddProcessor(&roomOnly);
  room->AddProcessor(nullptr);
  EXPECT_EQ(room.get(), roomOnly.GetGameRoom());
  CountingVisitor visitor;
  room->VisitProcessors(&visitor);
  EXPECT_EQ(3, visitor.count);  // basic rule, direct message, the host's

  FullProcessor full;
  room->AddProcessor(&full);
  // The full processor gets the room data to modify and the game, but no logic server until one is
  // attached.
  EXPECT_EQ(room->GetRoomData(), full.GetModifiableRoomData());
  EXPECT_EQ(&game, full.GetGame());
  EXPECT_EQ(nullptr, full.GetLogicServer());
  // RemoveProcessor returns 1 when it removed the processor and 0 when it was not there.
  EXPECT_EQ(1, room->RemoveProcessor(&full));
  EXPECT_EQ(0, room->RemoveProcessor(&full));
  EXPECT_EQ(1, room->RemoveProcessor(&roomOnly));
}

TEST_F(GameRoomTest, AttachSendsTheEnterRequestAndTheAnswerEntersTheRoom) {
  ASSERT_TRUE(room->AttachLogicServer(&server));
  EXPECT_EQ(kRoomEntering, room->GetState());
  ASSERT_EQ(1u, server.connection.sent.size());
  EXPECT_EQ(kCmdEnterRoom, server.connection.sent[0].command);
  EXPECT_EQ((Bytes{0, 0, 0, 0, kRoom}), server.connection.sent[0].body);
  // Attaching also hands the room data to the game.
  EXPECT_EQ(room->GetRoomData(), game.roomData);

  server.connection.Deliver(kCmdEnterRoom, EnterAccepted(kRoom + 1, 1, 10, SelfPlayer(77)));
  EXPECT_EQ(kRoomEntering, room->GetState()) << "an answer for another room is ignored";

  // Flag 1 brings the blocks, and the event carries their bytes.
  server.connection.Deliver(kCmdEnterRoom, EnterAccepted(kRoom, 1, 10, SelfPlayer(77), 1));
  EXPECT_EQ(kRoomEntered, room->GetState());
  EXPECT_EQ(std::vector<std::string>{"entered 3/42"}, events.log);
  EXPECT_TRUE(events.hadBlocks);
  EXPECT_EQ(1, events.block1[0]);
  // Tables 1 to 10 give a count of 10.
  EXPECT_EQ(10, room->GetTableCount());
  ASSERT_NE(nullptr, room->GetSelfPlayer());
  EXPECT_EQ(77, room->GetSelfPlayer()->GetSessionId());
  EXPECT_EQ(77, room->GetSessionId());
}

TEST_F(GameRoomTest, RefusalReportsCodeAndTextAndLetsGoOfTheServer) {
  ASSERT_TRUE(room->AttachLogicServer(&server));
  server.connection.Deliver(kCmdEnterRoom, EnterRefused(kRoom, 6, "full"));
  EXPECT_EQ(kRoomIdle, room->GetState());
  EXPECT_EQ(std::vector<std::string>{"enter failed 3/42 6 full"}, events.log);
  // The refused room lets go of the connection and of the server's handlers.
  EXPECT_TRUE(server.connection.registered.empty());
  EXPECT_EQ(0, server.handlers.Count());
}

TEST_F(GameRoomTest, CloseWhileEnteringSendsLeaveAndReportsClosedBeforeAnyAnswer) {
  FullProcessor full;
  room->AddProcessor(&full);
  ASSERT_TRUE(room->AttachLogicServer(&server));
  EXPECT_EQ(&server, full.GetLogicServer());
  room->Close();
  EXPECT_EQ(1u, server.connection.CountSent(kCmdLeaveRoom));
  // The leave request goes out while the enter answer is still pending, and closed is reported
  // without waiting for any answer.
  EXPECT_EQ((Bytes{0, 0, 0, kRoom}), server.connection.sent.back().body);
  EXPECT_EQ(std::vector<std::string>{"closed 3/42"}, events.log);
  // Closed means detached: no processor listens to the server or holds its connection.
  EXPECT_EQ(nullptr, full.GetLogicServer());
  EXPECT_TRUE(server.connection.registered.empty());
  EXPECT_EQ(0, server.handlers.Count());
  room->RemoveProcessor(&full);
}

TEST_F(GameRoomTest, LosingTheServerAtATableStopsTheGameAndMarksSelfDisconnected) {
  Enter(5);
  game.started = true;
  // The game was stopped once because self sat at table 5 and the game was running.
  server.ReportClosed();
  EXPECT_EQ(kRoomIdle, room->GetState());
  EXPECT_EQ(1, game.stops);
  ASSERT_NE(nullptr, room->GetSelfPlayer());
  EXPECT_TRUE(room->GetSelfPlayer()->IsDisconnected());
  EXPECT_EQ((std::vector<std::string>{"entered 3/42", "disconnected 3/42"}), events.log);
  EXPECT_TRUE(server.connection.registered.empty());
}

TEST_F(GameRoomTest, LosingTheServerWithoutATableOnlyReportsIt) {
  Enter();
  game.started = true;
  server.ReportClosed();
  EXPECT_EQ(0, game.stops);
  // With no table, the game keeps running and self is not marked disconnected.
  EXPECT_FALSE(room->GetSelfPlayer()->IsDisconnected());
  EXPECT_EQ("disconnected 3/42", events.log.back());
}

TEST_F(GameRoomTest, ReattachingResetsTheRoomDataAndEntersAgain) {
  Enter(5);
  server.ReportClosed();
  FakeLogicServer again{kServer, kSession};
  ASSERT_TRUE(room->AttachLogicServer(&again));
  // Reattaching clears the players of the earlier entry before the new enter answer arrives.
  EXPECT_EQ(nullptr, room->GetSelfPlayer()) << "players of the earlier entry are gone";
  EXPECT_EQ(1u, again.connection.CountSent(kCmdEnterRoom));
  again.connection.Deliver(kCmdEnterRoom, EnterAccepted(kRoom, 1, 4, SelfPlayer(78)));
  EXPECT_EQ(kRoomEntered, room->GetState());
  EXPECT_EQ(78, room->GetSelfPlayer()->GetSessionId());
  // Close detaches the room from again, so the room holds no pointer to it once the local is
  // destroyed.
  room->Close();
}

TEST_F(GameRoomTest, LeavingClosesARunningGame) {
  Enter();
  game.started = true;
  room->Close();
  // Leaving closes a running game once; it does not stop it.
  EXPECT_EQ(1, game.closes);
  EXPECT_EQ("closed 3/42", events.log.back());
}

}  // namespace
}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
