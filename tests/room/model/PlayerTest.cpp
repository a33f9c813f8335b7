/*
 * Checks how CPlayer keeps two copies of its details. A player made from a record starts with only
 * a pending copy and no current one, and CommitDetail turns the pending copy into the current one.
 * The first change after a commit copies the current copy, so reads see the change while the
 * current copy stays as it was. Also covered are StageRecord, the status operations that set
 * table, seat and status together, the name length limit, and the profile and birth-date
 * accessors.
 */
#include <gtest/gtest.h>

#include <string>

#include "room/model/Player.h"
#include "tests/room/model/RoomFixture.h"

namespace PlayerTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using RoomModelTest::MakeRecord;

namespace {

TEST(Player, NewPlayerReadsItsPendingCopyAndHasNoCurrentOne) {
  // The player is built with null room data, so GetTable has no room to look its table up in and
  // returns null.
  CPlayer player(MakeRecord(5, 42, 3, 1, kStatusSeated), nullptr);
  EXPECT_TRUE(player.HasPendingDetail());
  EXPECT_EQ(player.GetDetail(), nullptr);
  EXPECT_EQ(player.GetSessionId(), 5);
  EXPECT_EQ(player.GetUserId(), 42);
  EXPECT_TRUE(player.IsSitting());
  EXPECT_TRUE(player.IsOnSeat());
  EXPECT_EQ(player.GetTable(), nullptr);  // no room data
}

TEST(Player, FirstChangeCopiesTheCurrentAndLeavesItAlone) {
  CPlayer player(MakeRecord(5, 42), nullptr);
  player.CommitDetail();
  ASSERT_FALSE(player.HasPendingDetail());
  IPlayerDetail* current = player.GetDetail();
  ASSERT_NE(current, nullptr);

  player.SitAt(9, 3);
  player.SetSeatValue(700);
  EXPECT_TRUE(player.HasPendingDetail());
  EXPECT_EQ(player.GetTableNo(), 9);  // reads see the pending copy
  EXPECT_EQ(player.GetSeatValue(), 700);
  EXPECT_EQ(current->GetTableNo(), -1);        // the host's copy is unchanged until it commits
  EXPECT_STREQ(player.GetName(), L"player5");  // the rest was copied

  player.CommitDetail();
  EXPECT_FALSE(player.HasPendingDetail());
  EXPECT_EQ(player.GetDetail()->GetTableNo(), 9);
  IPlayerDetail* committed = player.GetDetail();
  player.CommitDetail();  // nothing pending: no change
  EXPECT_EQ(player.GetDetail(), committed);
}

// StageRecord with an empty or null record changes nothing. With a real record it replaces the
// pending copy, or makes a new pending copy while leaving the committed one as it was.
TEST(Player, StageRecordReplacesThePendingCopyOrMakesOneFromTheRecord) {
  CPlayer player(MakeRecord(5, 42), nullptr);
  PlayerRecord update = MakeRecord(5, 43, 2, 0, kStatusWatching);
  player.StageRecord(&update);
  EXPECT_EQ(player.GetUserId(), 43);
  player.CommitDetail();
  player.StageRecord(nullptr);
  PlayerRecord neverDecoded = {};
  player.StageRecord(&neverDecoded);
  EXPECT_FALSE(player.HasPendingDetail());
  PlayerRecord again = MakeRecord(5, 44);
  player.StageRecord(&again);
  EXPECT_EQ(player.GetUserId(), 44);
  EXPECT_EQ(player.GetDetail()->GetUserId(), 43);
}

TEST(Player, StatusOperationsSetTableSeatAndStatus) {
  CPlayer player(MakeRecord(5, 42), nullptr);
  // WatchAt sets table 4 and seat 1 but a watching status, so the player counts as watching rather
  // than being on a seat.
  player.WatchAt(4, 1);
  EXPECT_TRUE(player.IsWatching());
  EXPECT_TRUE(player.IsWatchingTable());
  EXPECT_FALSE(player.IsOnSeat());
  player.SetDisconnected();
  EXPECT_TRUE(player.IsDisconnected());
  EXPECT_TRUE(player.IsOnSeat());  // keeps its table
  // LeaveTable resets status, table and seat together, to idle, -1 and kNoSeat.
  player.LeaveTable();
  EXPECT_TRUE(player.IsIdle());
  EXPECT_EQ(player.GetTableNo(), -1);
  EXPECT_EQ(player.GetSeatNo(), kNoSeat);
  EXPECT_FALSE(player.IsOnSeat());
}

// 61 characters are stored whole. 62 are refused outright, leaving the nickname empty rather than
// cut short, and a null name empties the field too.
TEST(Player, NameSetterTakesAtMost61Characters) {
  CPlayer player(MakeRecord(5, 42), nullptr);
  std::wstring fits(61, L'a');
  player.SetName(fits.c_str());
  EXPECT_EQ(fits, player.GetName());
  std::wstring tooLong(62, L'b');
  player.SetNickName(tooLong.c_str());
  EXPECT_STREQ(player.GetNickName(), L"");
  player.SetName(nullptr);
  EXPECT_STREQ(player.GetName(), L"");
}

TEST(Player, ProfileBitsAndBirthDateAccessors) {
  PlayerRecord r = MakeRecord(5, 42);
  r.ProfileFlags = 0x0007;
  r.InfoFlags = 0x2;
  r.BirthDate = 20000101;
  CPlayer player(r, nullptr);
  // With ProfileFlags 0x0007 the kind reads 3 and flag 2 reads 1. Clearing flag 2 leaves the kind
  // at 3, so the setter touches only that flag's bit.
  EXPECT_EQ(player.GetProfileKind(), 3);
  EXPECT_EQ(player.GetProfileFlag2(), 1);
  player.SetProfileFlag2(false);
  EXPECT_EQ(player.GetProfileFlag2(), 0);
  EXPECT_EQ(player.GetProfileKind(), 3);
  EXPECT_EQ(player.GetInfoFlag0(), 0);
  EXPECT_EQ(player.GetInfoFlag1(), 1);
  // BirthDate is read as a decimal YYYYMMDD: 20000101 gives year 2000, month 1, day 1.
  EXPECT_EQ(player.GetBirthYear(), 2000);
  EXPECT_EQ(player.GetBirthMonth(), 1);
  EXPECT_EQ(player.GetBirthDay(), 1);
}

}  // namespace

}  // namespace PlayerTestCases
