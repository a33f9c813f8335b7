/*
 * Checks CRoomData, which reads its settings from the Room element of a configuration XML, creates
 * and visits numbered tables, and files player records into players, seats and watcher lists. A
 * record carrying the identity's user id becomes the self player, and its session becomes the
 * room's session. Removal, moves, re-sent records and reload must leave no stray seat or watcher
 * entries behind. AdoptPlayers must file a whole list exactly as filing each record with
 * AddOrUpdatePlayer would. New players keep their records inside the adopted list, and records
 * given back are reused, which the last cases watch under a freed-memory trap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "room/model/Player.h"
#include "room/model/RoomData.h"
#include "tests/room/model/RoomFixture.h"
#include "tests/support/FreedMemoryTrap.h"
#include "tests/support/HostUser.h"

namespace RoomDataTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::TestSupport::CFreedMemoryTrap;
using Ombra::TestSupport::FakeIdentity;
using RoomModelTest::MakeRecord;

namespace {

// The user id the fake identity reports. A player record with this user id becomes the room's self
// player.
const int kSelfUserId = 4242;

// One configuration row: the XML text, which may be null, and the values the room should read from
// it.
struct ConfigCase {
  const char* name;
  const char* xml;
  int seatCount;
  int tableConfigSet;
  bool replay;
  bool observing;
  const wchar_t* group;  // null: no group
};

// Rows without a Room element (another root, text that is not XML, or null) keep the defaults but
// read replay as off. For "260", only the low 8 bits are kept: 260 - 256 gives 4. no_replay="1"
// and no_observing="2" switch those off, while "0" and "x" leave them on. An empty GroupID counts
// as no group, and a leading XML declaration is passed over.
const ConfigCase kConfigCases[] = {
    {"NoRoomElement", "<Hall PerTableSeatCount=\"6\"/>", 4, 0, false, true, nullptr},
    {"NotXml", "PerTableSeatCount=6", 4, 0, false, true, nullptr},
    {"NullText", nullptr, 4, 0, false, true, nullptr},
    {"BareRoom", "<Room/>", 4, 0, true, true, nullptr},
    {"SixSeats", "<Room PerTableSeatCount=\"6\" TableConfigSet=\"3\"/>", 6, 3, true, true, nullptr},
    {"SeatCountTruncatedTo8Bits", "<Room PerTableSeatCount=\"260\"/>", 4, 0, true, true, nullptr},
    {"SeatCountNotANumber", "<Room PerTableSeatCount=\"many\"/>", 4, 0, true, true, nullptr},
    {"NoReplay", "<Room no_replay=\"1\" no_observing=\"0\"/>", 4, 0, false, true, nullptr},
    {"NoObserving", "<Room no_observing=\"2\" no_replay=\"x\"/>", 4, 0, true, false, nullptr},
    {"EmptyGroup", "<Room GroupID=\"\"/>", 4, 0, true, true, nullptr},
    {"Group", "<Room GroupID=\"\xE5\xA4\xA7\xE5\x8E\x85-7\"/>", 4, 0, true, true,
     L"\u5927\u5385-7"},
    {"RoomAmongDeclarations",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Room TableConfigSet=\"9\"/>", 4, 9, true, true,
     nullptr},
};

// Lets gtest print a row by its name in failure messages.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class RoomConfiguration : public testing::TestWithParam<ConfigCase> {};

TEST_P(RoomConfiguration, IsReadFromTheRoomElement) {
  const ConfigCase& c = GetParam();
  FakeIdentity identity(kSelfUserId);
  CRoomData room(1, 2, 3, &identity, nullptr, c.xml);
  EXPECT_EQ(room.GetSeatCount(), c.seatCount);
  EXPECT_EQ(room.GetTableConfigSet(), c.tableConfigSet);
  EXPECT_EQ(room.IsReplayAllowed(), c.replay);
  EXPECT_EQ(room.IsObservingAllowed(), c.observing);
  EXPECT_EQ(room.HasGroup(), c.group != nullptr);
  EXPECT_STREQ(room.GetGroupId(), c.group != nullptr ? c.group : L"");
  // The configuration text is expected back unchanged, or as an empty string when none was given.
  EXPECT_STREQ(room.GetConfigXml(), c.xml != nullptr ? c.xml : "");
}

// Each instance is named after its row, so a failure shows which input it was.
INSTANTIATE_TEST_SUITE_P(Cases, RoomConfiguration, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                           return std::string(info.param.name);
                         });

// Records each visited table number. Visit returns false on reaching m_stopAt, which ends the
// visit right after that table, so the default of -1 lets every table through.
class CTableNumbers : public ITableVisitor {
 public:
  explicit CTableNumbers(int stopAt = -1) : m_stopAt(stopAt) {}
  bool Visit(ITable* table) override {
    numbers.push_back(table->GetTableNo());
    return table->GetTableNo() != m_stopAt;
  }
  std::vector<int> numbers;

 private:
  int m_stopAt;
};

class RoomDataTest : public testing::Test {
 protected:
  // The fixture room has a group "g" and no tables until a case calls CreateTables.
  RoomDataTest()
      : m_identity(kSelfUserId), m_room(7, 8, 9, &m_identity, nullptr, "<Room GroupID=\"g\"/>") {}

  // Builds a record and files it. Returns the player, or null when the room refuses the record.
  IPlayer* Add(int session, int userId, int table = -1, uint8_t seat = kNoSeat,
               uint8_t status = kStatusIdle) {
    PlayerRecord r = MakeRecord(session, userId, table, seat, status);
    return m_room.AddOrUpdatePlayer(&r);
  }

  FakeIdentity m_identity;
  CRoomData m_room;
};

// A range whose first and last numbers are equal creates nothing. (1, 3) creates tables 1, 2 and
// 3, and numbers outside it, such as 0 and 4, give null.
TEST_F(RoomDataTest, CreateTablesMakesOneTablePerNumber) {
  m_room.CreateTables(1, 1);
  EXPECT_EQ(m_room.GetTableCount(), 0);
  m_room.CreateTables(1, 3);
  EXPECT_EQ(m_room.GetTableCount(), 3);
  EXPECT_EQ(m_room.GetTable(0), nullptr);
  EXPECT_EQ(m_room.GetTable(4), nullptr);
  EXPECT_EQ(m_room.GetTable(3)->GetTableNo(), 3);
  int first = 0, last = 0;
  m_room.GetTableRange(&first, &last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
}

// A huge end, a negative start or a start past the end each create no tables. 0 to kMaxTableCount
// - 1 is accepted and gives exactly kMaxTableCount tables.
TEST_F(RoomDataTest, TableRangesFromTheServerAreBounded) {
  m_room.CreateTables(0, 0x7FFFFFFF);
  m_room.CreateTables(-5, 3);
  m_room.CreateTables(5, 2);
  EXPECT_EQ(m_room.GetTableCount(), 0);
  EXPECT_FALSE(m_room.IsTableInRange(-1));
  m_room.CreateTables(0, kMaxTableCount - 1);
  EXPECT_EQ(m_room.GetTableCount(), kMaxTableCount);
}

// A range starting below the room's first table is visited not at all rather than clipped.
// stopped(2) sees tables 1 and 2 and then ends the visit.
TEST_F(RoomDataTest, VisitsTablesInRangeOnlyInsideTheRoom) {
  m_room.CreateTables(1, 5);
  CTableNumbers inside, below, all, stopped(2);
  m_room.VisitTablesInRange(2, 3, &inside);
  m_room.VisitTablesInRange(0, 3, &below);
  m_room.VisitTables(&all);
  m_room.VisitTables(&stopped);
  EXPECT_EQ(inside.numbers, (std::vector<int>{2, 3}));
  EXPECT_TRUE(below.numbers.empty());
  EXPECT_EQ(all.numbers, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(stopped.numbers, (std::vector<int>{1, 2}));
}

// The self player's session 12 becomes the room's session, and the self queries follow its table 2
// and seat 1.
TEST_F(RoomDataTest, RecordOfTheLocalUserMakesTheSelfPlayer) {
  m_room.CreateTables(1, 3);
  Add(11, 1);
  IPlayer* self = Add(12, kSelfUserId, 2, 1, kStatusSeated);
  EXPECT_EQ(m_room.GetSelfPlayer(), self);
  EXPECT_EQ(m_room.GetSessionId(), 12);
  EXPECT_TRUE(m_room.IsSelfUser(12));
  EXPECT_TRUE(m_room.IsSelfAtTable(2));
  EXPECT_TRUE(m_room.IsSelfAtSeat(2, 1));
  EXPECT_FALSE(m_room.IsSelfAtSeat(2, 0));
  EXPECT_TRUE(m_room.IsSelfSeated());
  EXPECT_EQ(m_room.GetSelfTable(), m_room.GetTable(2));
  EXPECT_EQ(m_room.FindPlayerById(kSelfUserId), self);
  EXPECT_STREQ(m_room.GetSelfUserName(), L"self");

  // Removing the self player clears the self state while the other player stays.
  m_room.RemovePlayerById(12);
  EXPECT_EQ(m_room.GetSelfPlayer(), nullptr);
  EXPECT_FALSE(m_room.IsSelfSeated());
  EXPECT_EQ(m_room.GetPlayerCount(), 1);
}

// A zeroed record, a null pointer and a session of -1 are each refused, and nothing is counted.
TEST_F(RoomDataTest, RecordThatWasNeverDecodedIsNoPlayer) {
  PlayerRecord zeroed = {};  // what a failed read leaves behind: table 0, seat 0, session 0
  EXPECT_EQ(m_room.AddOrUpdatePlayer(&zeroed), nullptr);
  EXPECT_EQ(m_room.AddOrUpdatePlayer(nullptr), nullptr);
  PlayerRecord noSession = MakeRecord(-1, 5);
  EXPECT_EQ(m_room.AddOrUpdatePlayer(&noSession), nullptr);
  EXPECT_EQ(m_room.GetPlayerCount(), 0);
}

// After 21 is removed from seat 0 and 22 from among seat 0's watchers, table 1 holds only 23 at
// seat 1. An unknown session id is ignored.
TEST_F(RoomDataTest, RemovedPlayerLeavesNoSeatOrWatcherEntries) {
  m_room.CreateTables(1, 3);
  Add(21, 1, 1, 0, kStatusSeated);
  Add(22, 2, 1, 0, kStatusWatching);
  Add(23, 3, 1, 1, kStatusPlaying);
  m_room.RemovePlayerById(21);
  m_room.RemovePlayer(m_room.FindPlayer(22));
  ITable* table = m_room.GetTable(1);
  EXPECT_EQ(table->GetSeatedCount(), 1);
  EXPECT_EQ(table->GetPlayerAtSeat(1)->GetSessionId(), 23);
  EXPECT_EQ(table->ClearSeatWatchers(0), 0);
  EXPECT_EQ(m_room.FindPlayer(21), nullptr);
  m_room.RemovePlayerById(999);  // unknown: nothing
  EXPECT_EQ(m_room.GetPlayerCount(), 1);
}

TEST_F(RoomDataTest, LeavingClearsEveryTableThatEnteredThePlayerAndNoOther) {
  // Moves reported only through the tables' own events leave entries on many tables,
  // more than the room data lists per player before it prunes.
  m_room.CreateTables(0, 29);
  IPlayer* wanderer = Add(61, 1, 0, 0, kStatusSeated);
  Add(62, 2, 25, 0, kStatusSeated);
  // The wanderer is seated at the even tables 2 to 18 and watches the odd tables 1 to 19. Added to
  // table 0 from its own record, that makes 20 tables in all.
  for (int tableNo = 1; tableNo < 20; ++tableNo) {
    if (tableNo % 2 == 0) {
      wanderer->SitAt(tableNo, 1);
      m_room.GetTable(tableNo)->SeatPlayer(wanderer);
    } else {
      wanderer->WatchAt(tableNo, 0);
      m_room.GetTable(tableNo)->AddWatcher(wanderer);
    }
  }
  // Table 4 is cleared and then entered again, so an entry removed by other means must not trip up
  // the later removal.
  m_room.GetTable(4)->ClearSeats(1);  // some entries go by other means first
  wanderer->SitAt(4, 1);
  m_room.GetTable(4)->SeatPlayer(wanderer);
  m_room.RemovePlayerById(61);
  for (int tableNo = 0; tableNo < 20; ++tableNo) {
    ITable* table = m_room.GetTable(tableNo);
    EXPECT_EQ(table->GetSeatedCount(), 0) << tableNo;
    EXPECT_EQ(table->ClearSeatWatchers(0), 0) << tableNo;
  }
  EXPECT_EQ(m_room.GetTable(25)->GetPlayerAtSeat(0)->GetSessionId(), 62);
  // The same session entering again must start with no leftover state from its earlier life, so
  // its single table is cleared when it leaves.
  Add(61, 1, 7, 2, kStatusSeated);  // the same session enters again
  m_room.RemovePlayerById(61);
  EXPECT_EQ(m_room.GetTable(7)->GetSeatedCount(), 0);
}

TEST_F(RoomDataTest, NewcomerGivenALeaversSessionIsNotSeatedWhereAStrayEntrySat) {
  // A table can be handed a player object the room does not hold; its entry still names
  // the session, which a resident may take later and then leave with.
  m_room.CreateTables(1, 3);
  // outsider is a CPlayer the room never holds, yet it is seated at table 2, seat 1 under session
  // 71.
  CPlayer outsider(MakeRecord(71, 7, 2, 1, kStatusSeated), &m_room);
  m_room.GetTable(2)->SeatPlayer(&outsider);
  Add(71, 7);
  m_room.RemovePlayerById(71);
  // Session 71 now belongs to user 8, whose record names no table. The stray entry at seat 1 must
  // not show this newcomer there.
  Add(71, 8);  // the server gives the session to someone else
  ITable* table = m_room.GetTable(2);
  EXPECT_EQ(table->GetPlayerAtSeat(1), nullptr);
  EXPECT_EQ(table->GetSeatedCount(), 0);
}

TEST_F(RoomDataTest, ResentWatcherIsListedOnce) {
  m_room.CreateTables(1, 3);
  Add(31, 1, 2, 3, kStatusWatching);
  Add(31, 1, 2, 3, kStatusWatching);
  // The same watcher record filed twice is listed once, so clearing seat 3's watchers removes
  // exactly 1.
  EXPECT_EQ(m_room.GetTable(2)->ClearSeatWatchers(3), 1);
}

TEST_F(RoomDataTest, PlayerThatMovedLeavesItsOldSeat) {
  m_room.CreateTables(1, 3);
  Add(41, 1, 1, 2, kStatusSeated);
  Add(42, 2, 1, 3, kStatusSeated);
  // A re-sent record naming another table frees the old seat. A new status at the same seat leaves
  // the player where it is.
  Add(41, 1, 3, 0, kStatusSeated);   // re-sent at another table
  Add(42, 2, 1, 3, kStatusPlaying);  // same seat, new status: stays
  EXPECT_EQ(m_room.GetTable(1)->GetPlayerAtSeat(2), nullptr);
  EXPECT_EQ(m_room.GetTable(1)->GetSeatedCount(), 1);
  EXPECT_EQ(m_room.GetTable(3)->GetPlayerAtSeat(0)->GetSessionId(), 41);
  EXPECT_EQ(m_room.GetTable(1)->GetPlayerAtSeat(3)->GetSessionId(), 42);
}

TEST_F(RoomDataTest, MoveDoesNotUnseatWhoeverTookTheOldSeat) {
  m_room.CreateTables(1, 3);
  Add(51, 1, 1, 2, kStatusSeated);
  Add(52, 2, 1, 2, kStatusSeated);  // takes seat 2 over
  Add(51, 1, 2, 0, kStatusSeated);
  // Moving 51 away clears seat 2 only if 51 still holds it, so 52 keeps the seat.
  EXPECT_EQ(m_room.GetTable(1)->GetPlayerAtSeat(2)->GetSessionId(), 52);
}

// Once a player is committed, a new record for its session goes to the pending copy. Reads and
// FindPlayerById see user 5 while the current copy keeps user 1.
TEST_F(RoomDataTest, UpdatesGoToThePendingCopyOfAnExistingPlayer) {
  IPlayer* player = Add(61, 1);
  player->CommitDetail();
  Add(61, 5);
  EXPECT_EQ(player->GetUserId(), 5);
  EXPECT_EQ(player->GetDetail()->GetUserId(), 1);
  EXPECT_EQ(m_room.FindPlayerById(5), player);
  EXPECT_EQ(m_room.FindPlayerById(1), nullptr);  // reads see the pending copy
}

TEST_F(RoomDataTest, PlayerEnteringAfterOthersLeftHasOnlyItsOwnRecord) {
  // Players that left, with a current copy, a pending one or both.
  IPlayer* both = Add(61, 1);
  both->CommitDetail();
  Add(61, 5);
  Add(62, 2)->CommitDetail();
  Add(65, 6);
  m_room.RemovePlayerById(61);
  m_room.RemovePlayerById(62);
  m_room.RemovePlayerById(65);
  for (int session : {63, 64, 66, 67}) {
    IPlayer* player = Add(session, session * 10);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetDetail(), nullptr) << session;
    EXPECT_TRUE(player->HasPendingDetail()) << session;
    EXPECT_EQ(player->GetUserId(), session * 10);
    EXPECT_EQ(player->GetSessionId(), session);
    EXPECT_STREQ(player->GetName(), (L"player" + std::to_wstring(session)).c_str());
  }
  EXPECT_EQ(m_room.GetPlayerCount(), 4);
  for (int gone : {61, 62, 65}) EXPECT_EQ(m_room.FindPlayer(gone), nullptr) << gone;
  for (int user : {1, 2, 5, 6}) EXPECT_EQ(m_room.FindPlayerById(user), nullptr) << user;
  EXPECT_EQ(m_room.FindPlayer(64)->GetUserId(), 640);
}

TEST_F(RoomDataTest, UserWithTwoSessionsIsFoundAtTheLowerOne) {
  Add(90, 7);
  Add(80, 7);
  Add(85, 7);
  // The same user in sessions 90, 80 and 85 is found at the lowest, 80, whatever the order they
  // were added in.
  EXPECT_EQ(m_room.FindPlayerById(7)->GetSessionId(), 80);
}

// Removes each player as it is visited, and returns true so the visit goes on.
class CRemovingVisitor : public IPlayerVisitor {
 public:
  explicit CRemovingVisitor(IModifiableRoomData& room) : m_room(room) {}
  bool Visit(IPlayer* player) override {
    sessions.push_back(player->GetSessionId());
    m_room.RemovePlayer(player);
    return true;
  }
  std::vector<int> sessions;

 private:
  IModifiableRoomData& m_room;
};

TEST_F(RoomDataTest, PlayersAreVisitedBySessionIdEvenWhenTheVisitorRemovesThem) {
  Add(9, 1);
  Add(3, 2);
  Add(5, 3);
  CRemovingVisitor visitor(m_room);
  m_room.VisitPlayers(&visitor);
  // Visits run in ascending session order (3, 5, 9) rather than the order players were added, and
  // removing the visited player skips none.
  EXPECT_EQ(visitor.sessions, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(m_room.GetPlayerCount(), 0);
}

TEST_F(RoomDataTest, ReloadConfigDropsPlayersTablesAndTheOwnSession) {
  m_room.CreateTables(1, 3);
  m_room.SetSeatCount(8);
  Add(71, kSelfUserId, 1, 0, kStatusSeated);
  m_room.ReloadConfig();
  EXPECT_EQ(m_room.GetPlayerCount(), 0);
  EXPECT_EQ(m_room.GetTableCount(), 0);
  EXPECT_EQ(m_room.GetSessionId(), -1);
  EXPECT_EQ(m_room.GetSelfPlayer(), nullptr);
  // Reload drops the seat count of 8 set earlier and reads the seat count again from a
  // configuration that has none, giving the default 4. The group "g" comes back from the same
  // text.
  EXPECT_EQ(m_room.GetSeatCount(), 4);
  EXPECT_TRUE(m_room.HasGroup());
  int first = 0, last = 0;
  m_room.GetTableRange(&first, &last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

// A player list the room data takes over (a large snapshot's) gives the room that filing
// each record with AddOrUpdatePlayer gives, skipping one session.
TEST_F(RoomDataTest, AdoptedListFilesThePlayersAsAddOrUpdatePlayerDoes) {
  // A record with Size 0; whatever AddOrUpdatePlayer does with it, AdoptPlayers must do the same.
  PlayerRecord undecoded = MakeRecord(15, 15);
  undecoded.Size = 0;
  const std::vector<PlayerRecord> list = {
      MakeRecord(11, 1, 1, 0, kStatusSeated),
      MakeRecord(12, 2, 1, 1, kStatusPlaying),
      MakeRecord(13, 3, 2, 0, kStatusWatching),
      MakeRecord(14, 4),
      MakeRecord(11, 1, 3, 2, kStatusSeated),   // listed again: moves
      MakeRecord(20, 20, 2, 3, kStatusSeated),  // already in the room
      MakeRecord(30, 30, 3, 0, kStatusSeated),  // the session skipped
      MakeRecord(kNoSession, 5),
      undecoded,
      MakeRecord(16, kSelfUserId, 3, 1, kStatusSeated)};
  FakeIdentity identity(kSelfUserId);
  CRoomData copied(7, 8, 9, &identity, nullptr, "<Room/>");
  // Both rooms start alike: tables 1 to 3, with resident 20 at table 1, seat 3.
  for (CRoomData* room : {&m_room, &copied}) {
    room->CreateTables(1, 3);
    PlayerRecord resident = MakeRecord(20, 20, 1, 3, kStatusSeated);
    room->AddOrUpdatePlayer(&resident);
  }
  // copied files every record one by one except session 30, the one m_room is told to skip while
  // adopting a copy of the same list.
  for (const PlayerRecord& record : list) {
    if (record.SessionId != 30) copied.AddOrUpdatePlayer(&record);
  }
  m_room.AdoptPlayers(std::vector<PlayerRecord>(list), 30);

  EXPECT_EQ(copied.GetPlayerCount(), m_room.GetPlayerCount());
  for (int session : {11, 12, 13, 14, 15, 16, 20, 30}) {
    SCOPED_TRACE(session);
    auto* kept = static_cast<CPlayer*>(m_room.FindPlayer(session));
    auto* copy = static_cast<CPlayer*>(copied.FindPlayer(session));
    ASSERT_EQ(copy == nullptr, kept == nullptr);
    if (kept == nullptr) continue;
    // Whole records are compared byte for byte, so every field must match, not only the ones
    // checked by name.
    EXPECT_EQ(0, std::memcmp(&copy->ReadDetail()->Record(), &kept->ReadDetail()->Record(),
                             sizeof(PlayerRecord)));
  }
  // The seat map must match too, for every seat 0 to 3 of every table.
  for (int table = 1; table <= 3; ++table) {
    for (uint8_t seat = 0; seat < 4; ++seat) {
      IPlayer* kept = m_room.GetTable(table)->GetPlayerAtSeat(seat);
      IPlayer* copy = copied.GetTable(table)->GetPlayerAtSeat(seat);
      EXPECT_EQ(copy != nullptr ? copy->GetSessionId() : -1,
                kept != nullptr ? kept->GetSessionId() : -1)
          << table << "/" << int{seat};
    }
  }
  EXPECT_EQ(copied.GetSessionId(), m_room.GetSessionId());
  ASSERT_NE(m_room.GetSelfPlayer(), nullptr);
  // The self player comes from the adopted list, at session 16.
  EXPECT_EQ(m_room.GetSelfPlayer()->GetSessionId(), 16);
}

// New players 1 and 3 read their names from inside the list. Resident 20 takes 21's data into its
// own record, which leaves list element 2 unused and free for reuse.
TEST_F(RoomDataTest, AdoptedRecordsAreKeptWhereTheyLieAndThoseNotKeptAreReused) {
  Add(20, 20);
  std::vector<PlayerRecord> list = {MakeRecord(1, 1), MakeRecord(2, 2), MakeRecord(20, 21),
                                    MakeRecord(3, 3)};
  const PlayerRecord* const first = list.data();
  m_room.AdoptPlayers(std::move(list), kNoSession);
  // New players read their records where the list laid them; the resident got a copy.
  EXPECT_EQ(m_room.FindPlayer(1)->GetName(), first[0].Name);
  EXPECT_EQ(m_room.FindPlayer(3)->GetName(), first[3].Name);
  EXPECT_NE(m_room.FindPlayer(20)->GetName(), first[2].Name);
  EXPECT_EQ(m_room.FindPlayer(20)->GetUserId(), 21);
  // The record the resident did not keep is the next one made.
  Add(40, 40);
  // The newcomer's record is list element 2, filled with the newcomer's own data.
  EXPECT_EQ(m_room.FindPlayer(40)->GetName(), first[2].Name);
  // A kept record lives on through commits and changes, and goes with its player.
  IPlayer* one = m_room.FindPlayer(1);
  one->CommitDetail();
  one->SetStatus(kStatusServerState);
  // After the commit, the list record is current and the status change goes to a pending copy, so
  // the current name still lies in the list.
  EXPECT_EQ(one->GetDetail()->GetName(), first[0].Name);
  EXPECT_EQ(one->GetStatus(), kStatusServerState);
  one->CommitDetail();
  m_room.RemovePlayerById(2);
  Add(50, 50);
  // Records given back are filled with the copy before reuse, so 50 reads its own name and 3 keeps
  // its own.
  EXPECT_STREQ(m_room.FindPlayer(50)->GetName(), L"player50");
  EXPECT_STREQ(m_room.FindPlayer(3)->GetName(), L"player3");
  m_room.ReloadConfig();
  EXPECT_EQ(m_room.GetPlayerCount(), 0);
}

// Records of an adopted list are handed out again while others of it live: the one a resident
// did not keep goes to a newcomer, and each one a commit gives back goes to the next player's
// change. The list's memory stays until its last record is given back; on trapped memory a
// record read after its list went ends the program.
TEST_F(RoomDataTest, AListStaysWhileAnyOfItsRecordsIsInUseAgain) {
  CFreedMemoryTrap trap;
  // Without a ready trap, a read of freed memory would go unnoticed.
  ASSERT_TRUE(trap.IsReady());
  Add(20, 20);
  std::vector<PlayerRecord> list = {MakeRecord(1, 1), MakeRecord(2, 2), MakeRecord(20, 21),
                                    MakeRecord(3, 3)};
  const PlayerRecord* const first = list.data();
  m_room.AdoptPlayers(std::move(list), kNoSession);
  Add(40, 40);
  // At each step only one record is free. Player 1's change gets its own record, and its commit
  // gives back list element 0. Player 2's change takes element 0 and gives back element 1. Player
  // 3's change takes element 1 and gives back element 3.
  for (int session : {1, 2, 3}) {
    IPlayer* player = m_room.FindPlayer(session);
    player->CommitDetail();  // the record taken from the list becomes current
    player->SetStatus(kStatusServerState);
    player->CommitDetail();  // ... and is given back
  }
  // Where each record lies: only the changed copies of 2 and 3 and the newcomer's are left in
  // the list.
  EXPECT_EQ(m_room.FindPlayer(40)->GetName(), first[2].Name);
  // Following that trace, 2 lies at element 0, 3 at element 1 and 40 at element 2, and only
  // element 3 is free.
  EXPECT_EQ(m_room.FindPlayer(2)->GetName(), first[0].Name);
  EXPECT_EQ(m_room.FindPlayer(3)->GetName(), first[1].Name);
  for (int session : {1, 2, 3, 40}) {
    SCOPED_TRACE(session);
    IPlayer* player = m_room.FindPlayer(session);
    EXPECT_EQ(player->GetSessionId(), session);
    EXPECT_STREQ(player->GetName(), (L"player" + std::to_wstring(session)).c_str());
    EXPECT_EQ(player->GetStatus(), session == 40 ? kStatusIdle : kStatusServerState);
  }
  // Reload gives every record back, and the list's memory goes with the last one.
  m_room.ReloadConfig();
  EXPECT_EQ(m_room.GetPlayerCount(), 0);
}

}  // namespace

}  // namespace RoomDataTestCases
