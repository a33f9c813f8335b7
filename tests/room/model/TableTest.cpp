/*
 * Tests the tables of a room model: each test builds a room of tables 1 to 3 and adds players as
 * decoded records through AddOrUpdatePlayer, which places each player on its table by the record's
 * table, seat and status. Most tests drive the tables only through Add and read them back through
 * Seats and Watchers. Those helpers turn a visit into a list of session ids, with -1 for an empty
 * seat or a null player. The last tests cover the bits of the table record and the pending copy
 * that changes go to until CommitDetail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "room/model/RoomData.h"
#include "tests/room/model/RoomFixture.h"
#include "tests/support/HostUser.h"

namespace TableTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::TestSupport::FakeIdentity;
using RoomModelTest::MakeRecord;

namespace {

// Keeps one entry per visited seat in visit order, so the list length is the table's seat count.
// It returns true for every seat.
class CSeatList : public IPlayerOnSeatVisitor {
 public:
  bool Visit(uint8_t seat, IPlayer* player) override {
    seats.push_back(player != nullptr ? player->GetSessionId() : -1);
    (void)seat;
    return true;
  }
  std::vector<int> seats;
};

class CWatcherList : public IPlayerVisitor {
 public:
  bool Visit(IPlayer* player) override {
    sessions.push_back(player != nullptr ? player->GetSessionId() : -1);
    return true;
  }
  std::vector<int> sessions;
};

// A room of tables 1..3 with four seats; players are added at will.
class TableTest : public testing::Test {
 protected:
  // m_identity is declared before m_room, so it is built first and outlives the room that is given
  // its address; every test starts with empty tables 1 to 3.
  TableTest() : m_identity(1), m_room(1, 2, 3, &m_identity, nullptr, "<Room/>") {
    m_room.CreateTables(1, 3);
  }

  // The user id is derived from the session: session 11 gets user 111. Sending a session again
  // goes to the same player, which the re-sent cases below rely on.
  IPlayer* Add(int session, int table, uint8_t seat, uint8_t status) {
    PlayerRecord r = MakeRecord(session, 100 + session, table, seat, status);
    return m_room.AddOrUpdatePlayer(&r);
  }
  std::vector<int> Seats(int table) {
    CSeatList list;
    m_room.GetTable(table)->VisitSeats(&list);
    return list.seats;
  }
  std::vector<int> Watchers(int table) {
    CWatcherList list;
    m_room.GetTable(table)->VisitWatchers(&list);
    return list.sessions;
  }

  FakeIdentity m_identity;
  CRoomData m_room;
};

// A fresh table has only a pending detail and no current one, yet it still answers its number and
// four empty seats.
TEST_F(TableTest, NewTableReadsItsNumberWithoutACurrentCopy) {
  ITable* table = m_room.GetTable(2);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetDetail(), nullptr);
  EXPECT_TRUE(table->HasPendingDetail());
  EXPECT_EQ(table->GetTableNo(), 2);
  EXPECT_FALSE(table->IsPlaying());
  EXPECT_FALSE(table->GetTableFlag());
  EXPECT_EQ(table->GetSeatedCount(), 0);
  EXPECT_EQ(Seats(2), (std::vector<int>{-1, -1, -1, -1}));
}

// Table 2 ignores a player whose record names table 3. A second player sent for seat 1 takes the
// seat from the first, so only 12 is listed there.
TEST_F(TableTest, SeatPlayerNeedsThisTableAndReplacesTheSeatsHolder) {
  ITable* table = m_room.GetTable(2);
  IPlayer* elsewhere = Add(10, 3, 0, kStatusSeated);
  table->SeatPlayer(elsewhere);
  EXPECT_EQ(table->GetSeatedCount(), 0);
  Add(11, 2, 1, kStatusSeated);
  Add(12, 2, 1, kStatusSeated);
  EXPECT_EQ(Seats(2), (std::vector<int>{-1, 12, -1, -1}));
  EXPECT_EQ(table->GetPlayerAtSeat(1)->GetSessionId(), 12);
}

// SitAt moves the player from seat 0 to seat 3 of the same table; seating it again clears seat 0,
// so the count stays 1.
TEST_F(TableTest, SeatChangeWithinTheTableLeavesOneEntry) {
  IPlayer* player = Add(13, 2, 0, kStatusSeated);
  player->SitAt(2, 3);
  m_room.GetTable(2)->SeatPlayer(player);
  EXPECT_EQ(Seats(2), (std::vector<int>{-1, -1, -1, 13}));
  EXPECT_EQ(m_room.GetTable(2)->GetSeatedCount(), 1);
}

// Seat 4 is one past the last seat of a four-seat table, so the player is not counted.
TEST_F(TableTest, SeatOutsideTheSeatCountIsNotEntered) {
  Add(10, 2, 4, kStatusSeated);  // seats are 0..3
  EXPECT_EQ(m_room.GetTable(2)->GetSeatedCount(), 0);
}

// The room has already listed the watcher, so AddWatcher must not add it twice. After WatchAt
// moves it to seat 3, the per-seat visit finds it only under seat 3.
TEST_F(TableTest, WatcherIsListedOnceAndMovesWithItsSeat) {
  ITable* table = m_room.GetTable(2);
  IPlayer* watcher = Add(20, 2, 1, kStatusWatching);
  table->AddWatcher(watcher);  // re-sent: not listed twice
  EXPECT_EQ(Watchers(2), (std::vector<int>{20}));
  watcher->WatchAt(2, 3);
  table->AddWatcher(watcher);
  CWatcherList seat1, seat3;
  table->VisitSeatWatchers(1, &seat1);
  table->VisitSeatWatchers(3, &seat3);
  EXPECT_TRUE(seat1.sessions.empty());
  EXPECT_EQ(seat3.sessions, (std::vector<int>{20}));
  table->RemoveWatcher(watcher);
  EXPECT_TRUE(Watchers(2).empty());
}

// Seat 200 sorts first, so the order is 53, then 51 at seat 0, then 50 and 52 at seat 2 in the
// order they came; the second record for 51 does not move it.
TEST_F(TableTest, WatchersAreVisitedBySignedSeatThenInTheOrderTheyCame) {
  Add(50, 2, 2, kStatusWatching);
  Add(51, 2, 0, kStatusWatching);
  Add(52, 2, 2, kStatusWatching);
  Add(53, 2, 200, kStatusWatching);  // seat 200 is -56 as the tables order seats
  Add(51, 2, 0, kStatusWatching);    // re-sent: keeps one entry
  EXPECT_EQ(Watchers(2), (std::vector<int>{53, 51, 50, 52}));
  CWatcherList seat2;
  m_room.GetTable(2)->VisitSeatWatchers(2, &seat2);
  EXPECT_EQ(seat2.sessions, (std::vector<int>{50, 52}));
}

// With 1, ClearSeat returns the seat's two watchers and also leaves no one seated. With 0, it
// returns 1 for the seated player, and 0 once the seat is empty.
TEST_F(TableTest, ClearSeatCountsSeatOrWatchers) {
  ITable* table = m_room.GetTable(2);
  Add(30, 2, 2, kStatusSeated);
  Add(31, 2, 2, kStatusWatching);
  Add(32, 2, 2, kStatusWatching);
  EXPECT_EQ(table->ClearSeat(2, 1), 2);  // the seat's two watchers
  EXPECT_EQ(table->GetSeatedCount(), 0);
  Add(30, 2, 2, kStatusSeated);
  EXPECT_EQ(table->ClearSeat(2, 0), 1);
  EXPECT_EQ(table->ClearSeat(2, 0), 0);
}

// 41 watches occupied seat 0 and stays; 42 watches empty seat 3 and is dropped.
TEST_F(TableTest, DropWatchersOfEmptySeatsKeepsThoseOfOccupiedOnes) {
  ITable* table = m_room.GetTable(1);
  Add(40, 1, 0, kStatusSeated);
  Add(41, 1, 0, kStatusWatching);
  Add(42, 1, 3, kStatusWatching);
  table->DropWatchersOfEmptySeats();
  EXPECT_EQ(Watchers(1), (std::vector<int>{41}));
}

// SetPlaying changes only bit 0x01 and SetTableFlag only bit 0x80: 0x80 with playing set gives
// 0x81, and clearing the flag from 0x81 leaves 0x01.
TEST_F(TableTest, PlayingAndFlagBitsStayApart) {
  ITable* table = m_room.GetTable(1);
  table->GetWritableTableRecord()->TableFlags = 0x80;
  table->SetPlaying(true);
  EXPECT_EQ(table->GetWritableTableRecord()->TableFlags, 0x81);
  table->SetPlaying(false);
  EXPECT_EQ(table->GetWritableTableRecord()->TableFlags, 0x80);
  table->SetPlaying(true);
  table->SetTableFlag(false);
  EXPECT_EQ(table->GetWritableTableRecord()->TableFlags, 0x01);
  EXPECT_TRUE(table->IsPlaying());
  EXPECT_FALSE(table->GetTableFlag());
}

// A staged record empties both lists; its flags 0x81 carry the playing bit, so IsPlaying reads
// true.
TEST_F(TableTest, StagingARecordEmptiesSeatsAndWatchers) {
  ITable* table = m_room.GetTable(1);
  Add(50, 1, 0, kStatusSeated);
  Add(51, 1, 0, kStatusWatching);
  TableRecord record = {kTableRecordSize, {}, 1, 0x81, 0};
  table->StageTableRecord(&record);
  EXPECT_EQ(table->GetSeatedCount(), 0);
  EXPECT_TRUE(Watchers(1).empty());
  EXPECT_TRUE(table->IsPlaying());
}

// After the first commit the current copy stays as it was: a new seat goes only to the pending
// copy (2 seated against 1), and the next commit makes that copy current and leaves none pending.
TEST_F(TableTest, ChangesGoToThePendingCopyUntilTheHostCommits) {
  ITable* table = m_room.GetTable(1);
  Add(60, 1, 0, kStatusSeated);
  table->CommitDetail();
  ITableDetail* current = table->GetCurrentDetail();
  ASSERT_NE(current, nullptr);
  EXPECT_FALSE(table->HasPendingDetail());
  EXPECT_EQ(table->GetReadDetail(), current);

  Add(61, 1, 1, kStatusSeated);
  EXPECT_TRUE(table->HasPendingDetail());
  EXPECT_EQ(table->GetSeatedCount(), 2);
  EXPECT_EQ(current->GetSeatedCount(), 1);
  table->CommitDetail();
  EXPECT_EQ(table->GetCurrentDetail()->GetSeatedCount(), 2);
  EXPECT_EQ(table->GetPendingDetail(), nullptr);
}

// A player the room does not hold is still counted, but the seat of an unknown session reads as
// null and is visited as empty.
TEST_F(TableTest, SeatOfASessionUnknownToTheRoomReadsEmpty) {
  // A player object the room does not hold (the host's own, say) can still be seated.
  Ombra::Client::Lobby::Room::Refactoring::CPlayer stranger(
      MakeRecord(70, 170, 1, 2, kStatusSeated), &m_room);
  m_room.GetTable(1)->SeatPlayer(&stranger);
  EXPECT_EQ(m_room.GetTable(1)->GetSeatedCount(), 1);
  EXPECT_EQ(m_room.GetTable(1)->GetPlayerAtSeat(2), nullptr);
  EXPECT_EQ(Seats(1), (std::vector<int>{-1, -1, -1, -1}));
}

}  // namespace

}  // namespace TableTestCases
