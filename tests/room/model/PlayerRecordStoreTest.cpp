// The record store of a room: records of their own, blocks taken over, reuse of the free
// records of a block, and a block going once none of its records is in use.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "room/model/PlayerRecordStore.h"
#include "tests/room/model/RoomFixture.h"
#include "tests/support/FreedMemoryTrap.h"

namespace PlayerRecordStoreTestCases {
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::TestSupport::CFreedMemoryTrap;
using RoomModelTest::MakeRecord;

namespace {

// Every case runs on trapped memory: a record touched or given back after its block went
// ends the program.
class PlayerRecordStore : public testing::Test {
 protected:
  CFreedMemoryTrap m_trap;
};

std::vector<PlayerRecord> Block(int count, int firstSession) {
  std::vector<PlayerRecord> records;
  for (int i = 0; i < count; ++i) records.push_back(MakeRecord(firstSession + i, i));
  return records;
}

TEST_F(PlayerRecordStore, WithoutABlockEveryRecordIsItsOwnCopy) {
  CPlayerRecordStore store;
  const PlayerRecord from = MakeRecord(5, 50);
  PlayerRecord* a = store.Make(from);
  PlayerRecord* b = store.Make(from);
  EXPECT_NE(a, b);
  EXPECT_NE(&from, a);
  EXPECT_EQ(5, a->SessionId);
  EXPECT_STREQ(L"player5", b->Name);
  store.Give(a);
  store.Give(b);
  store.Give(nullptr);
  EXPECT_EQ(0u, store.Blocks());
  EXPECT_EQ(0u, store.FreeRecords());
}

TEST_F(PlayerRecordStore, TakenOverRecordsStayWhereTheyLieAndFreeOnesAreMadeAgain) {
  CPlayerRecordStore store;
  std::vector<PlayerRecord> records = Block(3, 10);
  PlayerRecord* const first = records.data();
  store.TakeOver(std::move(records));
  EXPECT_EQ(1u, store.Blocks());
  EXPECT_EQ(11, first[1].SessionId);
  store.Give(first + 1);
  EXPECT_EQ(1u, store.FreeRecords());
  // The free record is handed out before anything is allocated, filled with the copy.
  PlayerRecord* made = store.Make(MakeRecord(99, 9));
  EXPECT_EQ(first + 1, made);
  EXPECT_EQ(99, made->SessionId);
  EXPECT_EQ(0u, store.FreeRecords());
  // Once the free records are used up, copies are made on their own again.
  PlayerRecord* own = store.Make(MakeRecord(98, 8));
  const std::less<const PlayerRecord*> before;
  EXPECT_TRUE(before(own, first) || !before(own, first + 3));
  store.Give(own);
  for (int i = 0; i < 3; ++i) store.Give(first + i);
  EXPECT_EQ(0u, store.Blocks());
}

TEST_F(PlayerRecordStore, ABlockGoesWithItsFreeRecordsOnceNoneIsInUse) {
  CPlayerRecordStore store;
  std::vector<PlayerRecord> a = Block(4, 10);
  std::vector<PlayerRecord> b = Block(2, 20);
  PlayerRecord* const inA = a.data();
  PlayerRecord* const inB = b.data();
  store.TakeOver(std::move(a));
  store.TakeOver(std::move(b));
  store.TakeOver(std::vector<PlayerRecord>());  // nothing to keep
  EXPECT_EQ(2u, store.Blocks());
  store.Give(inB);
  store.Give(inA + 3);
  store.Give(inA);
  store.Give(inA + 2);
  EXPECT_EQ(4u, store.FreeRecords());
  store.Give(inA + 1);  // the last of block a
  EXPECT_EQ(1u, store.Blocks());
  EXPECT_EQ(1u, store.FreeRecords());
  // What is made now comes from block b, the only one left.
  PlayerRecord* made = store.Make(MakeRecord(7, 7));
  EXPECT_EQ(inB, made);
  store.Give(made);
  store.Give(inB + 1);
  EXPECT_EQ(0u, store.Blocks());
  EXPECT_EQ(0u, store.FreeRecords());
}

}  // namespace

}  // namespace PlayerRecordStoreTestCases
