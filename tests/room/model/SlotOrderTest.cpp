// The host calls players, tables and the room data through their slots, so a slot that
// moved would call the wrong operation. These calls go through the table of virtual
// functions by slot number, as a host built by another compiler does.
#include <gtest/gtest.h>

#include "room/model/RoomData.h"
#include "tests/room/model/RoomFixture.h"
#include "tests/support/HostUser.h"

namespace SlotOrderTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::TestSupport::FakeIdentity;
using RoomModelTest::MakeRecord;

namespace {

template <class R, class T, class... Args>
R CallSlot(T* object, int slot, Args... args) {
  void** table = *reinterpret_cast<void***>(object);
  using Function = R (*)(T*, Args...);
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

TEST(SlotOrder, PlayerSlotsAnswerTheirOperations) {
  CPlayer player(MakeRecord(5, 42, 3, 1, kStatusSeated), nullptr);
  IPlayer* p = &player;
  EXPECT_EQ(CallSlot<int>(p, 1), 42);                   // GetUserId
  EXPECT_EQ(CallSlot<int>(p, 25), 5);                   // GetSessionId
  EXPECT_EQ(CallSlot<int>(p, 26), 3);                   // GetTableNo
  EXPECT_EQ(CallSlot<uint8_t>(p, 27), 1);               // GetSeatNo
  EXPECT_EQ(CallSlot<IPlayerDetail*>(p, 39), nullptr);  // GetDetail
  EXPECT_TRUE(CallSlot<bool>(p, 40));                   // HasPendingDetail
  CallSlot<void>(p, 41);                                // CommitDetail
  EXPECT_FALSE(player.HasPendingDetail());
  CallSlot<void>(p, 60, 77);  // SetSeatValue
  EXPECT_EQ(player.GetSeatValue(), 77);
  CallSlot<void>(p, 67, 9);  // SetGameValue5
  EXPECT_EQ(player.GetGameValue5(), 9);
  EXPECT_EQ(CallSlot<int>(p, 38), 0);  // GetInfoFlag1
}

TEST(SlotOrder, RoomDataAndTableSlotsAnswerTheirOperations) {
  FakeIdentity identity(42);
  CRoomData room(11, 12, 13, &identity, nullptr, "<Room/>");
  IModifiableRoomData* r = &room;
  EXPECT_EQ(CallSlot<int>(r, 0), 11);  // GetServerId
  EXPECT_EQ(CallSlot<int>(r, 1), 12);  // GetRoomId
  CallSlot<void>(r, 33, 1, 4);         // CreateTables
  EXPECT_EQ(CallSlot<int>(r, 8), 4);   // GetTableCount
  PlayerRecord record = MakeRecord(5, 42, 2, 1, kStatusSeated);
  IPlayer* player =
      CallSlot<IPlayer*>(r, 35, static_cast<const PlayerRecord*>(&record));  // AddOrUpdatePlayer
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(CallSlot<int>(r, 15), 5);           // GetSessionId
  ITable* table = CallSlot<ITable*>(r, 28, 2);  // GetTable
  ASSERT_EQ(table, room.GetTable(2));
  EXPECT_EQ(CallSlot<int>(table, 0), 2);                       // GetTableNo
  EXPECT_EQ(CallSlot<int>(table, 7), 1);                       // GetSeatedCount
  IPlayer* atSeat = CallSlot<IPlayer*>(table, 8, uint8_t{1});  // GetPlayerAtSeat
  EXPECT_EQ(atSeat, player);
  EXPECT_EQ(CallSlot<ITableDetail*>(table, 9), nullptr);  // GetDetail
  CallSlot<void>(table, 23, true);                        // SetPlaying
  EXPECT_TRUE(table->IsPlaying());
  EXPECT_EQ(CallSlot<ITableDetail*>(table, 29), table->GetPendingDetail());  // GetWritableDetail
  CallSlot<void>(r, 37, 5);                                                  // RemovePlayerById
  EXPECT_EQ(room.GetPlayerCount(), 0);
}

}  // namespace

}  // namespace SlotOrderTestCases
