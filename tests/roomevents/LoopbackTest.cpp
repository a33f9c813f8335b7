// The room-data update processor on a real logic-server connection (Network.dll) to the
// logic-server peer over loopback TCP: the view-part request reaches the server, and the
// room events and the snapshot that the server pushes reach the room and its handlers.
// Windows headers first, so that every header sees the same names (GetUserName is a macro).
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "room/logicserver/LogicServer.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/roomevents/Fixture.h"

namespace RoomEventsTest {
namespace {

using Ombra::Peers::LogicServerPeer;
using Ombra::Peers::PeerFrame;

// GetProfileRecord returns a zero-initialised record, and both login blocks report length 0 with a
// null pointer, so the login is built from zeroed fields and empty blocks.
class FakeProfile : public LS::Protocol::IUserProfile {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  const LS::Protocol::ProfileRecord* GetProfileRecord() override { return &record; }
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  const uint8_t* GetLoginBlockA(int16_t* length) override {
    *length = 0;
    return nullptr;
  }
  const uint8_t* GetLoginBlockB(int16_t* length) override {
    *length = 0;
    return nullptr;
  }
  LS::Protocol::ProfileRecord record{};
};

// Reduces the server's outcome to two flags for the pump loop: ready on OnLogicServerReady, failed
// on either a failure or a close. The direct-message callbacks are ignored.
class ReadyEvents : public LS::ILogicServerEvent {
 public:
  void OnLogicServerReady(LS::ILogicServer*) override { ready = true; }
  void OnLogicServerFailed(LS::ILogicServer*, int, int) override { failed = true; }
  void OnLogicServerClosed(LS::ILogicServer*, int) override { failed = true; }
  void OnDirectMessage(LS::ILogicServer*, uint16_t, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  void OnDirectMessageType1(LS::ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType4(LS::ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType2(LS::ILogicServer*, const wchar_t*) override {}
  void OnDirectMessageType3(LS::ILogicServer*, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  void OnDirectMessageType5(LS::ILogicServer*, const char*, uint16_t) override {}
  bool ready = false;
  bool failed = false;
};

// Login accepted: result 0, session, a value.
std::vector<uint8_t> LoginAccepted() { return Bytes().U16(0).U32(0x00000384).U32(9).data; }

// The peer runs one connection in script order. It waits for the login 0x2001 and accepts it, then
// waits for the view-part request. It then pushes the room events, a refused view-part answer that
// must change nothing, and the snapshot, and finally waits for the client to close.
TEST(RoomOnLoopback, PushedEventsAndSnapshotReachTheRoomAndItsHandlers) {
  LogicServerPeer peer;
  const std::vector<uint8_t> events =
      EventsBody(kRoomId, {Event(1, PlayerBytes(Player(1, 10))), Event(1, PlayerBytes(Player(2, 20))),
                           Event(3, SitFields(1, 3, 0, 5)), Event(2, SessionFields(99))});
  const std::vector<uint8_t> snapshot =
      SnapshotBody(kRoomId, {TableEntry(3, 0x81), TableEntry(4, 0)},
                   {Player(1, 10, 3, 0, 3), Player(2, 20, 4, 1, 1), Player(7, 70, 4, 1, 4)});
  peer.Accept()
      .Expect(0x2001)
      .Push(0x2001, LoginAccepted())
      .Expect(kViewPartCommand)
      .Push(kRoomEventsCommand, events)
      .Push(kViewPartCommand, Bytes().U16(2).Str("refused").data)  // changes nothing
      .Push(kViewPartCommand, snapshot)
      .WaitClosed();
  peer.Start();

  FakeIdentity identity;
  FakeProfile profile;
  LS::LogicServerTimeouts timeouts;
  timeouts.connectMs = 5000;
  timeouts.loginMs = 5000;
  ReadyEvents serverEvents;
  // The server gets the loopback address and the peer's port, with 5000 ms each for connect and
  // login; the test allows 10000 ms for the wait.
  std::unique_ptr<LS::CLogicServer> server(
      new LS::CLogicServer(1, L"127.0.0.1", peer.Port(), &identity, &profile, 0, nullptr, 0, timeouts));
  server->AddEventHandler(&serverEvents);
  ASSERT_TRUE(server->ConnectNext());
  // The wait ends on either flag, so a failed login stops it at once and the next assertion
  // reports it.
  ASSERT_TRUE(PumpUntil([&] { return serverEvents.ready || serverEvents.failed; }, 10000));
  ASSERT_TRUE(serverEvents.ready);

  CRoomData data(1, kRoomId, 3, &identity, nullptr, "<Room PerTableSeatCount=\"4\"/>");
  data.CreateTables(kFirstTable, kLastTable);
  FakeGameRoom room(data);
  RecordingHandler handler;
  {
    // The processor is detached with SetLogicServer(nullptr) before its scope ends, while the
    // server is still alive.
    CRoomDataUpdateProcessor processor(kRoomId);
    processor.SetGameRoom(&room);
    processor.SetModifiableRoomData(&room);
    processor.AddEventHandler(&handler, 0);
    processor.SetLogicServer(server.get());
    // RequestViewPart sends the request the peer's second Expect waits for; the pushed events and
    // snapshot follow only after it arrives.
    processor.RequestViewPart();
    ASSERT_TRUE(PumpUntil([&] { return handler.eventPackets >= 1 && handler.viewParts >= 1; }, 10000))
        << peer.Error();
    processor.SetLogicServer(nullptr);
  }
  EXPECT_EQ(1, handler.eventPackets);
  EXPECT_EQ(1, handler.viewParts);
  EXPECT_EQ(&room, handler.lastRoom);
  EXPECT_EQ(3, data.GetPlayerCount());
  EXPECT_TRUE(data.GetTable(3)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(1)->IsPlaying());
  EXPECT_EQ(1, data.GetTable(3)->GetPlayerAtSeat(0)->GetSessionId());
  EXPECT_EQ(2, data.GetTable(4)->GetPlayerAtSeat(1)->GetSessionId());
  ASSERT_NE(nullptr, data.FindPlayer(7));
  EXPECT_TRUE(data.FindPlayer(7)->IsWatching());

  // The server is destroyed before waiting on the peer, whose script ends with WaitClosed; only
  // after the peer is done are its received frames read.
  server.reset();
  ASSERT_TRUE(peer.WaitDone(10000));
  EXPECT_EQ("", peer.Error());
  std::vector<uint8_t> request;
  // The last view-part frame the peer received is the request. It must be 20 bytes: room id, first
  // table and last table, then two words of 0xFFFFFFFF, read as 32-bit values at offsets 0, 4, 8,
  // 12 and 16.
  for (const PeerFrame& frame : peer.Received()) {
    if (frame.command == kViewPartCommand) request = frame.body;
  }
  ASSERT_EQ(20u, request.size());
  EXPECT_EQ(static_cast<uint32_t>(kRoomId), ReadU32At(request, 0));
  EXPECT_EQ(static_cast<uint32_t>(kFirstTable), ReadU32At(request, 4));
  EXPECT_EQ(static_cast<uint32_t>(kLastTable), ReadU32At(request, 8));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32At(request, 12));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32At(request, 16));
}

}  // namespace
}  // namespace RoomEventsTest
