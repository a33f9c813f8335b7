// The room manager with the real Network.dll and Utility.dll against the logic-server peer.
#include "tests/room/manager/ManagerFixture.h"

#include "room/protocol/Commands.h"

namespace Ombra {
namespace Client {
namespace Testing {
namespace {

using namespace Client::Protocol;
using Bytes = std::vector<uint8_t>;
using Log = std::vector<std::string>;

// The session every scripted login grants; Enter puts the same value in the self player record it
// sends back.
constexpr uint32_t kSession = 77;

// The peer's part of a login: accept, read the request, answer it, read the player state.
LogicServerPeer& LogIn(LogicServerPeer& peer) {
  // Scripts one whole connection: accept, the login request, its answer, then the player state the
  // client sends after every login. Calling it twice scripts a second connection, which the client
  // must open after the first one closes.
  return peer.Accept()
      .Expect(kCmdLogin)
      .Push(kCmdLogin, LoginAccepted(kSession))
      .Expect(kCmdPlayerState);
}

// Continues a logged-in connection: the next frame must be an enter request. It is answered with
// room roomId, tables 1 to 8 (the room then reports 8 tables) and the local player at no table.
LogicServerPeer& Enter(LogicServerPeer& peer, uint32_t roomId) {
  return peer.Expect(kCmdEnterRoom)
      .Push(kCmdEnterRoom, EnterAccepted(roomId, 1, 8, SelfPlayer(kSession)));
}

// The login is never answered, so each admitted request stays queued and counts toward the limits.
// Eight distinct rooms get in (10, 11 and 20 to 25; repeating 10 adds none), so room 30 is
// refused. Kind 0x10001 is compared by its low 16 bits: 0x10001 & 0xFFFF = 1, and kind 1 already
// holds rooms 10 and 11. The last row shows the room limit checked before the kind limit.
TEST_F(RoomManagerTest, OpenRoomAnswersEveryRequestWithItsCode) {
  // Registered first, so the manager consults source.connected on every open.
  manager->SetConnectivitySource(&source);
  peer.Accept()
      .Expect(kCmdLogin)
      .WaitClosed();  // the login is never answered: requests stay queued
  peer.Start();
  const struct {
    const char* what;
    int serverId, roomId, kind, expected;
  } rows[] = {
      {"room id -1", kPeerServer, -1, 1, kOpenBadIdentifier},
      {"server id -1", -1, 10, 1, kOpenBadIdentifier},
      {"admitted", kPeerServer, 10, 1, kOpenAdmitted},
      {"the same room again", kPeerServer, 10, 1, kOpenAdmitted},
      {"second of a kind", kPeerServer, 11, 1, kOpenAdmitted},
      {"third of a kind", kPeerServer, 12, 1, kOpenKindLimit},
      {"third of a kind, its low 16 bits", kPeerServer, 12, 0x10001, kOpenKindLimit},
      {"server not in the table", kUnknownServer, 1, 7, kOpenNotConnected},
      {"kind 2", kPeerServer, 20, 2, kOpenAdmitted},
      {"kind 2", kPeerServer, 21, 2, kOpenAdmitted},
      {"kind 3", kPeerServer, 22, 3, kOpenAdmitted},
      {"kind 3", kPeerServer, 23, 3, kOpenAdmitted},
      {"kind 4", kPeerServer, 24, 4, kOpenAdmitted},
      {"kind 4", kPeerServer, 25, 4, kOpenAdmitted},
      {"ninth room", kPeerServer, 30, 9, kOpenRoomLimit},
      {"ninth room of a full kind: the room limit first", kPeerServer, 31, 1, kOpenRoomLimit},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.expected, manager->OpenRoom(row.serverId, row.roomId, row.kind, "<Room/>", -1, 0))
        << row.what;
  }
  source.connected = false;
  EXPECT_EQ(kOpenBadIdentifier, Open(-1)) << "bad identifiers come before the connection";
  EXPECT_EQ(kOpenNotConnected, Open(40)) << "not connected to the hall";
  // With the login unanswered, neither an opened nor a failed report reaches the host.
  EXPECT_TRUE(host.log.empty());
}

// A manager without SetUserInfo still refuses bad identifiers first, then answers kOpenNoProfile.
TEST_F(RoomManagerTest, OpenRoomWithoutUserInfoAnswersNoProfile) {
  CRoomManager bare;
  bare.SetLogicServerManager(pool.get());
  EXPECT_EQ(kOpenBadIdentifier, bare.OpenRoom(kPeerServer, -1, 1, "", -1, 0));
  EXPECT_EQ(kOpenNoProfile, bare.OpenRoom(kPeerServer, 10, 1, "", -1, 0));
}

TEST_F(RoomManagerTest, OpenEnterAndLeaveARoom) {
  Enter(LogIn(peer), 10).Expect(kCmdLeaveRoom).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  EXPECT_EQ(Log{"opened 1/10"}, host.log);
  EXPECT_EQ(1, manager->GetRoomCount());
  IGameRoom* room = manager->FindRoom(kPeerServer, 10);
  ASSERT_NE(nullptr, room);
  EXPECT_EQ(kRoomEntered, room->GetState());
  EXPECT_EQ(8, room->GetTableCount());
  EXPECT_EQ(kOpenAlreadyOpen, Open(10));

  // The close is reported synchronously, without waiting for the server's answer to the leave
  // request.
  manager->CloseRoom(kPeerServer, 10);
  EXPECT_EQ("closed 1/10", roomEvents.log.back()) << "closed at once, without an answer";
  EXPECT_EQ(0, manager->GetRoomCount());
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
  // Closing a server's last room releases its connection, which ends the peer's WaitClosed step.
  ASSERT_TRUE(WaitForPeer()) << "the last room's server is released";
  EXPECT_EQ("", peer.Error());
  // Login, player state, enter and leave, in that order; the leave body is room 10 as a big-endian
  // U32.
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_EQ(4u, frames.size());
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0}), frames[1].body) << "player state of a host that set none";
  EXPECT_EQ((Bytes{0, 0, 0, 0, 10}), frames[2].body);
  EXPECT_EQ((Bytes{0, 0, 0, 10}), frames[3].body);
}

// Result 6 and its text reach OnRoomEnterFailed as sent. The room is dropped and its lone server
// released, and the same id is then admitted as a new request.
TEST_F(RoomManagerTest, RefusedEnterReportsTheServersReasonAndReleasesTheServer) {
  LogIn(peer).Expect(kCmdEnterRoom).Push(kCmdEnterRoom, EnterRefused(10, 6, "full")).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("enter failed 1/10 6 full"));
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
  ASSERT_TRUE(WaitForPeer());
  EXPECT_EQ("", peer.Error());
  EXPECT_EQ(kOpenAdmitted, Open(10)) << "the room may be asked for again";
}

// On a logged-in server OpenRoom reports the room before it returns. The peer never answers room
// 11's enter request, so a repeat open gets kOpenBeingEntered, not kOpenAlreadyOpen.
TEST_F(RoomManagerTest, OpenRoomOnALoggedInServerReportsTheRoomBeforeItReturns) {
  Enter(LogIn(peer), 10).Expect(kCmdEnterRoom).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  ASSERT_EQ(kOpenAdmitted, Open(11, 2));
  EXPECT_EQ((Log{"opened 1/10", "opened 1/11"}), host.log);
  EXPECT_EQ(kOpenBeingEntered, Open(11, 2)) << "its enter request is not answered";
}

// The peer expects both leave requests on its one connection, so closing room 10 must not release
// the server. PumpFor(200) lets any deferred release run before the second close.
TEST_F(RoomManagerTest, ClosingOneOfTwoRoomsOfAServerKeepsTheServer) {
  Enter(Enter(LogIn(peer), 10), 11).Expect(kCmdLeaveRoom).Expect(kCmdLeaveRoom).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  ASSERT_EQ(kOpenAdmitted, Open(11));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/11"));
  manager->CloseRoom(kPeerServer, 10);
  PumpFor(200);
  manager->CloseRoom(kPeerServer, 11);
  ASSERT_TRUE(WaitForPeer());
  EXPECT_EQ("", peer.Error()) << "the second leave request still reached the server";
}

// The first connection closes 300 ms after entering, while the hall is marked disconnected, so no
// new login may follow until OnConnected. The player state is set before any login so that both
// logins can be checked.
TEST_F(RoomManagerTest, LostServerIsRequestedAgainWhenTheHallIsConnectedAndTheRoomReentered) {
  manager->SetConnectivitySource(&source);
  manager->SetPlayerState(3, 0x01020304);
  Enter(LogIn(peer), 10).Delay(300).Close();
  Enter(LogIn(peer), 10).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  source.connected = false;
  ASSERT_TRUE(WaitForRoomEvent("disconnected 1/10"));
  // A room waiting for its server is found by FindRoom but not counted.
  EXPECT_EQ(0, manager->GetRoomCount());
  ASSERT_NE(nullptr, manager->FindRoom(kPeerServer, 10)) << "waiting for its server";
  EXPECT_EQ(kOpenNotConnected, Open(10)) << "the hall's connection is tested first";
  PumpFor(300);
  // Login, player state and enter of the first connection only.
  EXPECT_EQ(3u, peer.Received().size()) << "no new login while the hall is not connected";

  // FakeConnectivity never calls its handler, so the test raises OnConnected itself after setting
  // connected.
  source.connected = true;
  ASSERT_NE(nullptr, source.handler);
  source.handler->OnConnected();
  ASSERT_TRUE(PumpUntil([&] { return roomEvents.log.size() >= 3; }));
  EXPECT_EQ((Log{"entered 1/10", "disconnected 1/10", "entered 1/10"}), roomEvents.log);
  EXPECT_EQ(1, manager->GetRoomCount());
  EXPECT_EQ(Log{"opened 1/10"}, host.log) << "the same room, opened once";
  const std::vector<PeerFrame> frames = peer.Received();
  ASSERT_EQ(2u, CountFrames(frames, kCmdPlayerState)) << "the player state follows every login";
  for (const PeerFrame& frame : frames) {
    if (frame.command == kCmdPlayerState) {
      // State 3 as one byte, then 0x01020304 in big-endian order: 3, 1, 2, 3, 4.
      EXPECT_EQ((Bytes{3, 1, 2, 3, 4}), frame.body);
    }
  }
}

// Both rooms share the first connection, which closes 200 ms after the second enter; the second
// connection only has to enter room 11. Closing room 10 while both wait must leave room 11 idle,
// and it is re-entered as the same object once the hall reports connected.
TEST_F(RoomManagerTest, ClosingOneOfTwoWaitingRoomsLeavesTheOtherWaitingForItsServer) {
  manager->SetConnectivitySource(&source);
  Enter(Enter(LogIn(peer), 10), 11).Delay(200).Close();
  Enter(LogIn(peer), 11).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  ASSERT_EQ(kOpenAdmitted, Open(11));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/11"));
  source.connected = false;
  ASSERT_TRUE(WaitForRoomEvent("disconnected 1/11"));
  ASSERT_TRUE(WaitForRoomEvent("disconnected 1/10"));
  manager->CloseRoom(kPeerServer, 10);
  EXPECT_EQ("closed 1/10", roomEvents.log.back());
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
  IGameRoom* waiting = manager->FindRoom(kPeerServer, 11);
  ASSERT_NE(nullptr, waiting);
  EXPECT_EQ(kRoomIdle, waiting->GetState());
  source.connected = true;
  source.handler->OnConnected();
  ASSERT_TRUE(PumpUntil([&] { return manager->GetRoomCount() == 1; }));
  EXPECT_EQ(waiting, manager->FindRoom(kPeerServer, 11));
  EXPECT_EQ("entered 1/11", roomEvents.log.back());
}

// Dispose closes the open room synchronously and hands the manager, as IDisposable, to the dispose
// handler. It still sends the leave request the peer expects.
TEST_F(RoomManagerTest, DisposeClosesEveryRoomAndTellsTheDisposeHandlers) {
  struct : IDisposeEvent {
    void OnDisposed(IDisposable* object) override { disposed = object; }
    IDisposable* disposed = nullptr;
  } handler;
  manager->AddDisposeEventHandler(&handler, -1);
  Enter(LogIn(peer), 10).Expect(kCmdLeaveRoom).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  manager->Dispose();
  EXPECT_EQ("closed 1/10", roomEvents.log.back());
  EXPECT_EQ(static_cast<IDisposable*>(manager.get()), handler.disposed);
  ASSERT_TRUE(WaitForPeer());
  EXPECT_EQ("", peer.Error());
}

// The first connection closes with the enter request unanswered. No connectivity source is set, so
// the manager reconnects on its own and enters the room on the second connection, counting it
// once.
TEST_F(RoomManagerTest, RoomThatLosesItsServerWhileEnteringIsFiledOnceAndEnteredLater) {
  LogIn(peer).Expect(kCmdEnterRoom).Close();
  Enter(LogIn(peer), 10).Expect(kCmdLeaveRoom).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("disconnected 1/10"));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/10"));
  IGameRoom* room = manager->FindRoom(kPeerServer, 10);
  ASSERT_NE(nullptr, room);
  EXPECT_EQ(1, manager->GetRoomCount());
  manager->CloseRoom(kPeerServer, 10);
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
  EXPECT_EQ(0, manager->GetRoomCount());
  ASSERT_TRUE(WaitForPeer());
  EXPECT_EQ("", peer.Error());
  PumpFor(100);  // the deferred delete runs; nothing touches the room afterwards
}

// A refused login turns every request queued on that server into OnRoomOpenFailed with reason 0,
// in opening order.
TEST_F(RoomManagerTest, ServerThatRefusesTheLoginReportsEveryQueuedRoomAsAFailedOpen) {
  peer.Accept().Expect(kCmdLogin).Push(kCmdLogin, LoginRefused()).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_EQ(kOpenAdmitted, Open(11, 2));
  ASSERT_TRUE(WaitForHostEvents(2));
  EXPECT_EQ((Log{"open failed 1/10 reason 0", "open failed 1/11 reason 0"}), host.log);
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
}

// Room 10 is still a queued request when CloseAllRooms runs. It is reported as a failed open at
// once, the manager unregisters from the source and the connecting server is released.
TEST_F(RoomManagerTest, CloseAllRoomsReportsRequestsStillQueuedAsFailedOpens) {
  manager->SetConnectivitySource(&source);
  peer.Accept().Expect(kCmdLogin).WaitClosed();
  peer.Start();
  ASSERT_EQ(kOpenAdmitted, Open(10));
  manager->CloseAllRooms();
  EXPECT_EQ(Log{"open failed 1/10 reason 0"}, host.log);
  EXPECT_EQ(nullptr, source.handler);
  ASSERT_TRUE(WaitForPeer()) << "the connecting server is released";
  EXPECT_EQ(kOpenAdmitted, Open(10)) << "a new request, not a stale one";
  EXPECT_NE(nullptr, source.handler) << "the new room hears the hall's connection again";
}

// Room 10 is closed from inside its own opened report, before its enter request goes out. The peer
// therefore sees one enter request, for room 11, which is opened from the same callback.
TEST_F(RoomManagerTest, HostMayCloseAndOpenRoomsFromInsideOnRoomOpened) {
  Enter(LogIn(peer), 11).WaitClosed();
  peer.Start();
  host.onOpened = [this](IGameRoom* room) {
    room->AddEventHandler(&roomEvents, 0);
    if (room->GetRoomId() == 10) {
      manager->CloseRoom(kPeerServer, 10);
      EXPECT_EQ(kOpenAdmitted, Open(11));
    }
  };
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_TRUE(WaitForRoomEvent("entered 1/11"));
  EXPECT_EQ((Log{"opened 1/10", "opened 1/11"}), host.log);
  EXPECT_EQ((Log{"closed 1/10", "entered 1/11"}), roomEvents.log);
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 10));
  EXPECT_EQ(1u, CountFrames(peer.Received(), kCmdEnterRoom))
      << "the closed room never asked to enter";
}

// Both requests wait behind the login. When it completes and room 10 is reported, the handler
// closes all rooms, yet the host still hears room 11 opened and each room is reported closed.
TEST_F(RoomManagerTest, HostMayCloseAllRoomsFromInsideOnRoomOpened) {
  LogIn(peer).WaitClosed();
  peer.Start();
  host.onOpened = [this](IGameRoom* room) {
    room->AddEventHandler(&roomEvents, 0);
    if (room->GetRoomId() == 10) manager->CloseAllRooms();
  };
  ASSERT_EQ(kOpenAdmitted, Open(10));
  ASSERT_EQ(kOpenAdmitted, Open(11, 2));
  ASSERT_TRUE(WaitForPeer()) << "the server is released";
  EXPECT_EQ("", peer.Error());
  PumpFor(100);
  EXPECT_EQ((Log{"opened 1/10", "opened 1/11"}), host.log);
  EXPECT_EQ((Log{"closed 1/10", "closed 1/11"}), roomEvents.log)
      << "each room the host heard of is closed";
  EXPECT_EQ(nullptr, manager->FindRoom(kPeerServer, 11));
}

// With no connection in the pool UpdatePlayerInfo fails; RequestLogicServer then connects without
// a room. Each of the seven messages gives one OnDirectMessage line, and types 1 to 5 also give a
// typed line (type 2's first, the others' after), so 7 + 5 = 12. An empty text1 arrives as null.
// The last body stops after its type, so value reads 0xFFFFFFFF and text2 is empty.
TEST_F(RoomManagerTest, DirectMessagesReachTheHostInTheirSlots) {
  EXPECT_FALSE(manager->UpdatePlayerInfo(&user.profile, &user.store, 9)) << "no server in the pool";
  LogIn(peer)
      .Push(kCmdDirectMessage, DirectMessageBody(7, 9, "a", "b"))
      .Push(kCmdDirectMessage, DirectMessageBody(2, 1, "", "\xC3\xA9t\xC3\xA9"))
      .Push(kCmdDirectMessage, DirectMessageBody(1, 2, "x", "one"))
      .Push(kCmdDirectMessage, DirectMessageBody(3, 3, "head", "three"))
      .Push(kCmdDirectMessage, DirectMessageBody(4, 4, "", "four"))
      .Push(kCmdDirectMessage, DirectMessageBody(5, 5, "", "\xC3\xA9"))
      .Push(kCmdDirectMessage, CWire().U16(6).bytes)
      .Expect(kCmdUpdatePlayerInfo)
      .WaitClosed();
  peer.Start();
  ASSERT_TRUE(manager->RequestLogicServer(kPeerServer));
  ASSERT_TRUE(WaitForHostEvents(12));
  EXPECT_EQ((Log{
                "message 1 type 7 value 9 text1 a text2 b zero 0",
                "type2 1 \xC3\xA9t\xC3\xA9",
                "message 1 type 2 value 1 text1 (null) text2 \xC3\xA9t\xC3\xA9 zero 0",
                "message 1 type 1 value 2 text1 x text2 one zero 0",
                "type1 1 one",
                "message 1 type 3 value 3 text1 head text2 three zero 0",
                "type3 1 3 head three",
                "message 1 type 4 value 4 text1 (null) text2 four zero 0",
                "type4 1 four",
                "message 1 type 5 value 5 text1 (null) text2 \xC3\xA9 zero 0",
                "type5 1 \xC3\xA9",
                "message 1 type 6 value 4294967295 text1 (null) text2  zero 0",
            }),
            host.log);
  // Now that a connection exists the update is sent: one frame whose body is a single zero byte.
  EXPECT_TRUE(manager->UpdatePlayerInfo(&user.profile, &user.store, 9));
  ASSERT_TRUE(PumpUntil([&] { return CountFrames(peer.Received(), kCmdUpdatePlayerInfo) == 1; }));
  EXPECT_EQ(Bytes{0}, peer.Received().back().body);
}

}  // namespace
}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
