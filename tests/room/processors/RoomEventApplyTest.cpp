// Room events pushed through the room's connection and applied to its room data: players,
// seats, watchers and tables as the host then reads them.
#include <vector>

#include <gtest/gtest.h>

#include "tests/room/processors/Fixture.h"

namespace RoomEventsTest {
namespace {

using Events = std::vector<std::vector<uint8_t>>;

// An empty event list still counts as one packet for the handler. The handler is given this room
// and a value of 0.
TEST_F(RoomTest, PacketWithNoEventsStillTellsTheHandlers) {
  ASSERT_TRUE(PushEvents({}));
  EXPECT_EQ(1, handler.eventPackets);
  EXPECT_EQ(&room, handler.lastRoom);
  EXPECT_EQ(0, handler.lastValue);
}

// Each body is dropped before any event is applied. The first names another room, the second
// declares 200 events, and the third declares 40 while carrying one. Deliver still returns true,
// so a refusal shows only as no player added and no handler call.
TEST_F(RoomTest, PacketsRefusedWholeChangeNothingAndTellNobody) {
  const std::vector<std::vector<uint8_t>> bodies = {
      EventsBody(kRoomId + 1, {Event(1, PlayerBytes(Player(1, 1)))}),
      EventsBody(kRoomId, {Event(1, PlayerBytes(Player(1, 1)))}, 200),
      EventsBody(kRoomId, {Event(1, PlayerBytes(Player(1, 1)))}, 40),
  };
  for (const auto& body : bodies) {
    ASSERT_TRUE(server.connection.Deliver(kRoomEventsCommand, body));
  }
  EXPECT_EQ(0, data.GetPlayerCount());
  EXPECT_EQ(0, handler.eventPackets);
}

// The record's table 3 and seat 2 seat the new player there. The change is left pending for the
// host rather than committed.
TEST_F(RoomTest, EnteredPlayerIsAddedAndSeatedWhereItsRecordSays) {
  Enter(Player(1, 10, 3, 2, 1));
  ASSERT_NE(nullptr, data.FindPlayer(1));
  EXPECT_EQ(1, SessionAtSeat(3, 2));
  EXPECT_TRUE(data.FindPlayer(1)->HasPendingDetail());
}

// A record of declared length 0 and one whose name holds bytes that do not decode are both
// dropped. Decoding picks up again at the third record, so only session 3 is added.
TEST_F(RoomTest, RecordThatFailsToDecodeAddsNoPlayerAndTheNextStillArrives) {
  EventPlayer broken = Player(2, 20);
  broken.name = std::string("\xFF\xFE", 2);
  ASSERT_TRUE(PushEvents({Event(1, CWire().U16(0).bytes), Event(1, PlayerBytes(broken)),
                          Event(1, PlayerBytes(Player(3, 30, 1, 0, 1)))}));
  EXPECT_EQ(1, data.GetPlayerCount());
  EXPECT_EQ(nullptr, data.FindPlayer(0));
  EXPECT_EQ(3, SessionAtSeat(1, 0));  // never a zeroed player on table 0 seat 0
  // Session 3 takes seat 0 of table 1, and seat 1 stays empty.
  EXPECT_EQ(nullptr, data.GetTable(1)->GetPlayerAtSeat(1));
}

// Events apply in packet order. The stand that follows undoes the sit at table 4 seat 2, leaving
// the no-table values -1 and 255, and a seat value of -1 rather than 77.
TEST_F(RoomTest, SitThenStandInOnePacketLeavesThePlayerAtNoTable) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents({Event(3, SitFields(1, 4, 2, 77)), Event(4, SeatFields(1, 4, 2))}));
  IPlayer* p = data.FindPlayer(1);
  EXPECT_EQ(-1, p->GetTableNo());
  EXPECT_EQ(255, p->GetSeatNo());
  EXPECT_TRUE(p->IsIdle());
  EXPECT_EQ(-1, p->GetSeatValue());
  EXPECT_EQ(0, data.GetTable(4)->GetSeatedCount());
}

// The sit's fourth field, 77, becomes the player's seat value.
TEST_F(RoomTest, SitDownSeatsThePlayerWithItsSeatValue) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents({Event(3, SitFields(1, 4, 2, 77))}));
  IPlayer* p = data.FindPlayer(1);
  EXPECT_EQ(4, p->GetTableNo());
  EXPECT_TRUE(p->IsSitting());
  EXPECT_EQ(77, p->GetSeatValue());
  EXPECT_EQ(1, SessionAtSeat(4, 2));
}

// Each event here is passed over on its own, and none of them stops the packet. None leaves a
// seat, watcher or status change behind.
TEST_F(RoomTest, EventsNamingWhatTheRoomLacksChangeNothing) {
  Enter(Player(1, 10));
  const Events events = {
      Event(3, SitFields(1, 0, 1, 5)),   // table below the range
      Event(3, SitFields(1, 11, 1, 5)),  // table above the range
      Event(3, SitFields(1, 4, 4, 5)),   // a seat the tables do not have
      Event(5, SeatFields(1, 4, 9)),     // watching such a seat
      Event(3, SitFields(99, 4, 1, 5)),  // an unknown session
      Event(10, TableFields(50)),        // an unknown table
      Event(2, SessionFields(98)),
  };
  ASSERT_TRUE(PushEvents(events));
  IPlayer* p = data.FindPlayer(1);
  EXPECT_EQ(-1, p->GetTableNo());
  EXPECT_TRUE(p->IsIdle());
  EXPECT_EQ(0, data.GetTable(4)->GetSeatedCount());
  EXPECT_TRUE(Watchers(4).empty());
  EXPECT_EQ(2, handler.eventPackets);  // the entry, then this packet
}

// Session 1 sits at table 2 seat 0, session 2 watches that seat, and session 3 sits at seat 1.
// After 1 and 2 leave the room, only session 3 remains on table 2 and no watcher entry is left.
TEST_F(RoomTest, LeavingTheRoomLeavesNoSeatOrWatcherEntry) {
  Enter(Player(1, 10, 2, 0, 1));
  Enter(Player(2, 20, 2, 0, 4));
  Enter(Player(3, 30, 2, 1, 1));
  ASSERT_TRUE(PushEvents({Event(2, SessionFields(1)), Event(2, SessionFields(2))}));
  EXPECT_EQ(nullptr, data.FindPlayer(1));
  EXPECT_EQ(1, data.GetTable(2)->GetSeatedCount());
  EXPECT_EQ(3, SessionAtSeat(2, 1));
  EXPECT_TRUE(Watchers(2).empty());
}

// Two watch events for seat 1 and one for seat 2 of the same table still yield a single watcher
// entry. The type-6 event then removes it and makes the player idle.
TEST_F(RoomTest, WatcherIsListedOnceHoweverOftenTheServerSaysSo) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents({Event(5, SeatFields(1, 6, 1)), Event(5, SeatFields(1, 6, 1)),
                          Event(5, SeatFields(1, 6, 2))}));
  EXPECT_EQ(std::vector<int>{1}, Watchers(6));
  EXPECT_TRUE(data.FindPlayer(1)->IsWatching());
  ASSERT_TRUE(PushEvents({Event(6, SeatFields(1, 6, 2))}));
  EXPECT_TRUE(Watchers(6).empty());
  EXPECT_TRUE(data.FindPlayer(1)->IsIdle());
}

// Sitting at table 7 removes the player's watcher entry at table 6. Sitting at table 8 then
// empties its seat at table 7, so the player holds one place at a time.
TEST_F(RoomTest, MovingToAnotherTableLeavesTheOldPlace) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents({Event(5, SeatFields(1, 6, 1)), Event(3, SitFields(1, 7, 0, 1))}));
  EXPECT_TRUE(Watchers(6).empty());
  EXPECT_EQ(1, SessionAtSeat(7, 0));
  ASSERT_TRUE(PushEvents({Event(3, SitFields(1, 8, 3, 1))}));
  EXPECT_EQ(0, data.GetTable(7)->GetSeatedCount());
  EXPECT_EQ(1, SessionAtSeat(8, 3));
}

// Session 2 watches table 5 seat 2, where session 1 sits. Its type-4 event names that same seat
// but drops only the watcher entry.
TEST_F(RoomTest, WatcherStandingUpDoesNotUnseatThePlayerItWatches) {
  Enter(Player(1, 10, 5, 2, 1));
  Enter(Player(2, 20, 5, 2, 4));
  ASSERT_TRUE(PushEvents({Event(4, SeatFields(2, 5, 2))}));
  EXPECT_EQ(1, SessionAtSeat(5, 2));
  EXPECT_TRUE(Watchers(5).empty());
}

// Type 10 moves the two seated players to playing and type 11 moves them back to sitting. The
// watcher of seat 1 stays watching throughout.
TEST_F(RoomTest, GameStartAndEndSetTheStatusOfSeatedPlayersOnly) {
  Enter(Player(1, 10, 3, 0, 1));
  Enter(Player(2, 20, 3, 1, 1));
  Enter(Player(3, 30, 3, 1, 4));
  ASSERT_TRUE(PushEvents({Event(10, TableFields(3))}));
  EXPECT_TRUE(data.GetTable(3)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(1)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(2)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(3)->IsWatching());
  ASSERT_TRUE(PushEvents({Event(11, TableFields(3))}));
  EXPECT_FALSE(data.GetTable(3)->IsPlaying());
  EXPECT_TRUE(data.FindPlayer(1)->IsSitting());
  EXPECT_TRUE(data.FindPlayer(2)->IsSitting());
  EXPECT_TRUE(data.FindPlayer(3)->IsWatching());
}

// Type 7 sets and type 8 clears the table flag. The table started by type 10 stays playing after
// the clear.
TEST_F(RoomTest, TableFlagIsSetAndClearedWithoutTouchingThePlayState) {
  ASSERT_TRUE(PushEvents({Event(10, TableFields(2)), Event(7, TableFields(2))}));
  EXPECT_TRUE(data.GetTable(2)->GetTableFlag());
  ASSERT_TRUE(PushEvents({Event(8, TableFields(2))}));
  EXPECT_FALSE(data.GetTable(2)->GetTableFlag());
  EXPECT_TRUE(data.GetTable(2)->IsPlaying());
}

// A type-12 update takes the record's values, such as gameValue1. It still keeps a playing player
// at table 3 seat 2, even though the record names no table.
TEST_F(RoomTest, UpdateNeverMovesAPlayerWhoSitsAtATable) {
  Enter(Player(1, 10, 3, 2, 3));
  EventPlayer update = Player(1, 10);  // the record says: at no table
  update.gameValue1 = 42;
  ASSERT_TRUE(PushEvents({Event(12, PlayerBytes(update))}));
  IPlayer* p = data.FindPlayer(1);
  EXPECT_EQ(42, p->GetGameValue1());
  EXPECT_EQ(3, p->GetTableNo());
  EXPECT_EQ(2, p->GetSeatNo());
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_EQ(1, SessionAtSeat(3, 2));
}

// For a player at no table, the update's table 6 seat 1 is applied. The second update names
// session 55, which the room lacks, and is ignored.
TEST_F(RoomTest, UpdatePlacesAPlayerAtNoTableWhereItsRecordSays) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents(
      {Event(12, PlayerBytes(Player(1, 10, 6, 1, 1))), Event(12, PlayerBytes(Player(55, 55)))}));
  EXPECT_EQ(6, data.FindPlayer(1)->GetTableNo());
  EXPECT_EQ(1, SessionAtSeat(6, 1));
  EXPECT_EQ(nullptr, data.FindPlayer(55));  // an update adds no player
}

// Session 1 sits at table 4 seat 1, session 2 watches that seat, and session 3 watches seat 2. The
// type-13 leave removes session 1 and the watcher of seat 1 only.
TEST_F(RoomTest, LeavingATableFromASeatTakesTheSeatsWatchersAlong) {
  Enter(Player(1, 10, 4, 1, 1));
  Enter(Player(2, 20, 4, 1, 4));
  Enter(Player(3, 30, 4, 2, 4));
  ASSERT_TRUE(PushEvents({Event(13, LeaveTableFields(1, 4, "gone"))}));
  EXPECT_EQ(0, data.GetTable(4)->GetSeatedCount());
  EXPECT_EQ(std::vector<int>{3}, Watchers(4));
  EXPECT_TRUE(data.FindPlayer(1)->IsIdle());
  EXPECT_EQ(-1, data.FindPlayer(1)->GetTableNo());
}

// Type 15 marks the player disconnected and leaves table 4 with a pending detail. The later leave
// clears table and seat, but the disconnected status stays.
TEST_F(RoomTest, DisconnectedPlayerLeavingATableKeepsItsStatus) {
  Enter(Player(1, 10, 4, 1, 1));
  ASSERT_TRUE(PushEvents({Event(15, SessionFields(1))}));
  EXPECT_TRUE(data.FindPlayer(1)->IsDisconnected());
  EXPECT_TRUE(data.GetTable(4)->HasPendingDetail());
  ASSERT_TRUE(PushEvents({Event(13, LeaveTableFields(1, 4, ""))}));
  IPlayer* p = data.FindPlayer(1);
  EXPECT_TRUE(p->IsDisconnected());
  EXPECT_EQ(-1, p->GetTableNo());
  EXPECT_EQ(255, p->GetSeatNo());
  EXPECT_EQ(0, data.GetTable(4)->GetSeatedCount());
}

// The table's detail is committed first, so the pending detail checked below can only come from
// the type-9 event. The event's fields name table 2 seat 3, yet table 9, where session 1 sits, is
// the one marked.
TEST_F(RoomTest, ServerStateMarksThePlayerAndItsTable) {
  Enter(Player(1, 10, 9, 0, 1));
  data.GetTable(9)->CommitDetail();
  ASSERT_TRUE(PushEvents({Event(9, SeatFields(1, 2, 3))}));
  EXPECT_TRUE(data.FindPlayer(1)->IsStatus2());
  EXPECT_TRUE(data.GetTable(9)->HasPendingDetail());
}

// Type-16 records change nothing: session 1 is not moved to table 3 and session 2 is not added.
TEST_F(RoomTest, ResentRecordHasNoEffect) {
  Enter(Player(1, 10));
  ASSERT_TRUE(PushEvents(
      {Event(16, PlayerBytes(Player(1, 10, 3, 0, 1))), Event(16, PlayerBytes(Player(2, 20)))}));
  EXPECT_EQ(-1, data.FindPlayer(1)->GetTableNo());
  EXPECT_EQ(1, data.GetPlayerCount());
}

// Committing both details first makes the sit the only pending change. GetDetail and
// GetCurrentDetail keep the committed state, while the plain getters show the new one.
TEST_F(RoomTest, ChangesWaitInThePendingCopiesUntilTheHostCommits) {
  Enter(Player(1, 10));
  data.FindPlayer(1)->CommitDetail();
  data.GetTable(2)->CommitDetail();
  ASSERT_TRUE(PushEvents({Event(3, SitFields(1, 2, 0, 1))}));
  IPlayer* p = data.FindPlayer(1);
  ASSERT_TRUE(p->HasPendingDetail());
  EXPECT_EQ(-1, p->GetDetail()->GetTableNo());  // the host's copy
  EXPECT_EQ(2, p->GetTableNo());                // the new one
  EXPECT_EQ(0, data.GetTable(2)->GetCurrentDetail()->GetSeatedCount());
  EXPECT_EQ(1, data.GetTable(2)->GetSeatedCount());
}

// Without modifiable room data the packet is not applied and the handler hears nothing.
TEST_F(RoomTest, EventsAreAppliedWithoutARoomToldOnlyWithRoomData) {
  processor.SetModifiableRoomData(nullptr);
  ASSERT_TRUE(PushEvents({Event(1, PlayerBytes(Player(1, 10)))}));
  EXPECT_EQ(0, data.GetPlayerCount());
  EXPECT_EQ(0, handler.eventPackets);
}

// After removal the handler's count stays at 0, even for an empty packet, which reaches a
// registered handler as the first test shows.
TEST_F(RoomTest, HandlerRemovedNoLongerHearsAnything) {
  processor.RemoveEventHandler(&handler);
  ASSERT_TRUE(PushEvents({}));
  EXPECT_EQ(0, handler.eventPackets);
}

}  // namespace
}  // namespace RoomEventsTest
