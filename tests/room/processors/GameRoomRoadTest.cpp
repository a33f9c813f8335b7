// The whole road through a real game room: the room made with the game parts enters through
// the logic-server peer, the host sits down through the room's rule processor, the game
// program of Game.xml starts, gets its start information and player list, ends on its own,
// and the room leaves the table (this room allows no replay).
#include <windows.h>

#include <gtest/gtest.h>

#include "room/manager/GameRoom.h"
#include "room/processors/RoomGameParts.h"
#include "tests/room/processors/ProcessorFixture.h"

namespace GameRoomRoadTestCases {
using namespace GameTest;

TEST(GameRoomRoad, SitDownStartsTheProgramOfGameXmlAndTheRoomLeavesWhenItEnds) {
  const int userId = UniqueUserId();
  WirePlayer self, other;
  self.userId = static_cast<uint32_t>(userId);
  self.sessionId = 41;
  self.name = "self";
  self.tableNo = 0xFFFFFFFF;
  other.userId = 900;
  other.sessionId = 40;
  other.name = "other";
  other.tableNo = kTableNo;
  other.seatNo = 0;
  const std::vector<uint8_t> enterAccepted =
      CWire().U16(0).U8(0).U32(kRoomId).U32(1).U32(5).Append(self.Encode()).U16(0).U32(0).bytes;
  WirePlayer seated = self;
  seated.tableNo = kTableNo;
  seated.seatNo = 1;

  LogicServerPeer peer;
  peer.Accept()
      .On(0x2101, {Frame(0x2101, enterAccepted)})
      .On(0x2201, {Frame(0x2201, SeatAccepted(1, {other, seated}))})
      .On(0x2202, {Frame(0x2202, Accepted())})
      .Serve();
  peer.Start();
  CTestLogicServer server;
  ASSERT_TRUE(server.Connect(peer.Port()));

  FakeIdentity identity(userId);
  Ombra::TestSupport::FakeProfile profile;
  profile.hasRecord = false;
  CGameRoom room(kServerId, kRoomId, kScriptedGame, &identity, &profile, "<Room no_replay=\"1\"/>",
                 &MakeRoomGameParts);
  CRuleEventRecorder host;
  IGameRuleProcessor* rules = room.GetGameRuleProcessor();
  ASSERT_NE(nullptr, rules);
  rules->AddEventHandler(&host, 0);
  WriteScript(BuildChannelName(kServerId, kRoomId, kScriptedGame, userId),
              "ready\nrecv 2\nexit 0\n");

  ASSERT_TRUE(room.AttachLogicServer(&server));
  ASSERT_TRUE(PumpUntil([&] { return room.GetState() == kRoomEntered; }));
  ASSERT_TRUE(rules->SitDown(kTableNo, 1, 0, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return host.Count("left") == 1; }));
  EXPECT_EQ((std::vector<std::string>{"sitdown", "gameready", "gameexited", "left"}), host.events);
  const std::vector<Bytes> received =
      ReadLog(BuildChannelName(kServerId, kRoomId, kScriptedGame, userId));
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(2, IdOf(received[0]));
  EXPECT_EQ(3, IdOf(received[1]));
  rules->RemoveEventHandler(&host);
  room.Close();
  PumpFor(100);
  RemoveScriptFiles(BuildChannelName(kServerId, kRoomId, kScriptedGame, userId));
}

}  // namespace GameRoomRoadTestCases
