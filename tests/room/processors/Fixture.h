// A room with its room-data update processor, attached to a stand-in logic server.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "room/processors/RoomDataUpdateProcessor.h"
#include "tests/room/processors/Fakes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RoomEventWire.h"

namespace RoomEventsTest {

// Room id carried by every event and snapshot body the tests build, and the id the processor is
// made for.
constexpr int kRoomId = 77;
constexpr int kFirstTable = 1;
constexpr int kLastTable = 10;
constexpr uint16_t kRoomEventsCommand = 0x2106;
constexpr uint16_t kViewPartCommand = 0x2104;

// Counts each callback and keeps the room and value of the latest one, so a test can check both
// how many packets were applied and to which room.
class RecordingHandler : public IRoomDataUpdateEvent {
 public:
  void OnViewPartApplied(IGameRoom* room) override {
    ++viewParts;
    lastRoom = room;
  }
  void OnReserved1(IGameRoom*) override { ++reserved; }
  void OnRoomEventsApplied(IGameRoom* room, int value) override {
    ++eventPackets;
    lastRoom = room;
    lastValue = value;
  }
  int viewParts = 0;
  int reserved = 0;
  int eventPackets = 0;
  int lastValue = -1;
  IGameRoom* lastRoom = nullptr;
};

// Tables 1..10 with 4 seats, the local player's session id known.
class RoomTest : public ::testing::Test {
 protected:
  static constexpr int kSelfSession = 900;

  // identity is declared before data, so it exists when data takes its address. The room XML gives
  // four seats per table.
  RoomTest()
      : data(1, kRoomId, 3, &identity, nullptr, "<Room PerTableSeatCount=\"4\"/>"),
        room(data),
        processor(kRoomId) {
    data.CreateTables(kFirstTable, kLastTable);
    data.SetSessionId(kSelfSession);
    // The room, the room data and the handler are set before the server, so the processor is fully
    // wired before anything can be delivered.
    processor.SetGameRoom(&room);
    processor.SetModifiableRoomData(&data);  // as the game room hands its processors
    processor.AddEventHandler(&handler, -1);
    processor.SetLogicServer(&server);
  }
  // Detaches the server before the members are destroyed.
  ~RoomTest() override { processor.SetLogicServer(nullptr); }

  bool PushEvents(const std::vector<std::vector<uint8_t>>& events) {
    return server.connection.Deliver(kRoomEventsCommand, EventsBody(kRoomId, events));
  }
  // Adds a player through the server's "entered" event.
  void Enter(const EventPlayer& player) {
    // ASSERT inside a void helper ends only this helper, not the test, so a caller goes on after a
    // failed delivery.
    ASSERT_TRUE(PushEvents({Event(1, PlayerBytes(player))}));
  }

  int SessionAtSeat(int tableNo, uint8_t seat) {
    IPlayer* player = data.GetTable(tableNo)->GetPlayerAtSeat(seat);
    return player != nullptr ? player->GetSessionId() : -1;
  }
  std::vector<int> Watchers(int tableNo) {
    struct Collect : IPlayerVisitor {
      bool Visit(IPlayer* p) override {
        sessions.push_back(p != nullptr ? p->GetSessionId() : -1);
        return true;
      }
      std::vector<int> sessions;
    } collect;
    data.GetTable(tableNo)->VisitWatchers(&collect);
    return collect.sessions;
  }

  FakeIdentity identity{kSelfUserId};
  CRoomData data;
  FakeGameRoom room;
  FakeLogicServer server;
  RecordingHandler handler;
  CRoomDataUpdateProcessor processor;
};

using Ombra::TestSupport::PumpFor;
using Ombra::TestSupport::PumpUntil;

}  // namespace RoomEventsTest
