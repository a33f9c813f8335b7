// View-part snapshots: the answer's decoder over bytes built here, applying a snapshot to
// the room, the new part of a range request, and the debounce of range requests.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/processors/ViewPartProtocol.h"
#include "tests/room/processors/Fixture.h"

namespace RoomEventsTest {
namespace {

using Ombra::Client::Lobby::LogicServer::Protocol::DecodeViewPart;
using Ombra::Client::Lobby::LogicServer::Protocol::kKeptPlayerRecords;
using Ombra::Client::Lobby::LogicServer::Protocol::ViewPartSnapshot;
using Ombra::Client::Utility::CPacketBuffer;

struct SnapshotCase {
  const char* name;
  std::vector<uint8_t> body;
  bool accepted;
  size_t tables;
  size_t players;
};

std::vector<SnapshotCase> SnapshotCases() {
  EventPlayer broken = Player(3, 3);
  broken.name = std::string("\xC0", 1);
  const std::vector<uint8_t> good = SnapshotBody(
      kRoomId, {TableEntry(1, 0), TableEntry(2, 0x81, 4)}, {Player(1, 1, 1, 0, 1), Player(2, 2)});
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 5);
  return {
      {"a snapshot", good, true, 2, 2},
      {"a refusal with its text", CWire().U16(3).Text("busy").bytes, false, 0, 0},
      {"another room's", SnapshotBody(kRoomId + 1, {TableEntry(1, 0)}, {}), false, 0, 0},
      {"a negative table count", SnapshotBody(kRoomId, {}, {}, 0x8001), false, 0, 0},
      {"a negative player count", SnapshotBody(kRoomId, {TableEntry(1, 0)}, {}, -1, 0xFFFF), false,
       0, 0},
      {"a table count the bytes cannot hold", SnapshotBody(kRoomId, {TableEntry(1, 0)}, {}, 30000),
       false, 0, 0},
      {"a player count the bytes cannot hold", SnapshotBody(kRoomId, {}, {Player(1, 1)}, -1, 30000),
       false, 0, 0},
      {"a table entry shorter than its fields",
       SnapshotBody(kRoomId, {TableEntry(1, 0, 0, 5), TableEntry(2, 0)}, {}), false, 0, 0},
      {"a table entry above 127 bytes", SnapshotBody(kRoomId, {TableEntry(1, 0, 130)}, {}), false,
       0, 0},
      {"a table entry running past the body",
       SnapshotBody(kRoomId, {TableEntry(1, 0, 0, 100)}, {}, -1, 0), false, 0, 0},
      {"a cut player list", cut, false, 0, 0},
      {"a record that fails is skipped, the next is found",
       SnapshotBody(kRoomId, {}, {broken, Player(4, 4)}), true, 0, 1},
      {"extra bytes of a table entry are skipped",
       SnapshotBody(kRoomId, {TableEntry(1, 1, 121), TableEntry(2, 0)}, {}), true, 2, 0},
  };
}

TEST(ViewPartDecoding, SizesFromTheServerAreCheckedBeforeAnythingIsRead) {
  ViewPartSnapshot snapshot;
  for (const SnapshotCase& c : SnapshotCases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body = c.body;
    CPacketBuffer reader(body.data(), body.size());
    ASSERT_EQ(c.accepted, DecodeViewPart(reader, kRoomId, snapshot, {2024, 1, 1}));
    if (!c.accepted) continue;
    EXPECT_EQ(c.tables, snapshot.Tables.size());
    EXPECT_EQ(c.players, snapshot.Players.size());
    EXPECT_LE(reader.GetPosition(), body.size());
  }
}

TEST(ViewPartDecoding, TableEntriesBecomeTwelveByteRecords) {
  std::vector<uint8_t> body = SnapshotBody(kRoomId, {TableEntry(7, 0x81, 3)}, {});
  CPacketBuffer reader(body.data(), body.size());
  ViewPartSnapshot snapshot;
  ASSERT_TRUE(DecodeViewPart(reader, kRoomId, snapshot, {2024, 1, 1}));
  ASSERT_EQ(1u, snapshot.Tables.size());
  EXPECT_EQ(12, snapshot.Tables[0].Size);
  EXPECT_EQ(7, snapshot.Tables[0].TableNo);
  EXPECT_EQ(0x81, snapshot.Tables[0].TableFlags);
  EXPECT_EQ(0, snapshot.Tables[0].Unused10);
}

TEST(ViewPartDecoding, ArbitraryBytesNeverReadOutsideTheBody) {
  // Every prefix of a valid answer, and bytes flipped one at a time, decode or are refused.
  const std::vector<uint8_t> valid = SnapshotBody(
      kRoomId, {TableEntry(1, 0, 2), TableEntry(2, 0x81)}, {Player(1, 1, 1, 0, 1), Player(2, 2)});
  ViewPartSnapshot snapshot;
  for (size_t length = 0; length <= valid.size(); ++length) {
    std::vector<uint8_t> body(valid.begin(), valid.begin() + static_cast<long>(length));
    CPacketBuffer reader(body.empty() ? nullptr : body.data(), body.size());
    EXPECT_EQ(length == valid.size(), DecodeViewPart(reader, kRoomId, snapshot, {2024, 1, 1}))
        << length;
    EXPECT_LE(reader.GetPosition(), body.size());
  }
  for (size_t at = 0; at < valid.size(); ++at) {
    std::vector<uint8_t> body = valid;
    body[at] ^= 0x5A;
    CPacketBuffer reader(body.data(), body.size());
    if (DecodeViewPart(reader, kRoomId, snapshot, {2024, 1, 1})) {
      EXPECT_LE(snapshot.Tables.size(), 2u);
      EXPECT_LE(snapshot.Players.size(), 2u);
    }
    EXPECT_LE(reader.GetPosition(), body.size());
  }
}

class ViewPartTest : public RoomTest {
 protected:
  bool PushSnapshot(const std::vector<std::vector<uint8_t>>& tables,
                    const std::vector<EventPlayer>& players) {
    return server.connection.Deliver(kViewPartCommand, SnapshotBody(kRoomId, tables, players));
  }

 public:  // also to a timer callback of a test
  // The (first, last, newFirst, newLast) of every request sent.
  std::vector<std::vector<int>> Requests() {
    std::vector<std::vector<int>> out;
    for (const auto& s : server.connection.sent) {
      if (s.command != kViewPartCommand || s.body.size() != 20) continue;
      EXPECT_EQ(static_cast<uint32_t>(kRoomId), ReadU32At(s.body, 0));
      out.push_back({static_cast<int>(ReadU32At(s.body, 4)), static_cast<int>(ReadU32At(s.body, 8)),
                     static_cast<int>(ReadU32At(s.body, 12)),
                     static_cast<int>(ReadU32At(s.body, 16))});
    }
    return out;
  }

 protected:
  CRoomViewPartSnapshotUpdater& Immediate() { return processor.GetViewPartUpdater(); }
  bool RequestNow(int first, int last) {
    return Immediate().CRoomViewPartSnapshotUpdater::RequestTableRange(first, last);
  }
};

TEST_F(ViewPartTest, SnapshotRestagesTablesAndAddsThePlayersAtThem) {
  Enter(Player(1, 10, 2, 0, 1));
  ASSERT_TRUE(PushSnapshot({TableEntry(2, 0x81), TableEntry(3, 0), TableEntry(40, 1)},
                           {Player(5, 50, 2, 1, 3), Player(6, 60, 3, 0, 4)}));
  EXPECT_EQ(1, handler.viewParts);
  EXPECT_EQ(&room, handler.lastRoom);
  EXPECT_TRUE(data.GetTable(2)->IsPlaying());
  EXPECT_TRUE(data.GetTable(2)->GetTableFlag());
  EXPECT_EQ(-1, SessionAtSeat(2, 0));  // restaged: the snapshot did not list player 1 there
  EXPECT_EQ(5, SessionAtSeat(2, 1));
  EXPECT_EQ(std::vector<int>{6}, Watchers(3));
  EXPECT_EQ(3, data.GetPlayerCount());
}

TEST_F(ViewPartTest, RefusedSnapshotChangesNothingAndTellsNobody) {
  Enter(Player(1, 10, 2, 0, 1));
  ASSERT_TRUE(server.connection.Deliver(kViewPartCommand, CWire().U16(1).Text("no").bytes));
  ASSERT_TRUE(server.connection.Deliver(
      kViewPartCommand, SnapshotBody(kRoomId, {TableEntry(2, 0), TableEntry(3, 0, 0, 2)}, {})));
  EXPECT_EQ(0, handler.viewParts);
  EXPECT_EQ(1, SessionAtSeat(2, 0));
}

struct SelfCase {
  const char* name;
  uint8_t seat;
  uint8_t status;
};

TEST_F(ViewPartTest, LocalPlayerKeepsItsPlaceWhetherSeatedWatchingOrPlaying) {
  const SelfCase cases[] = {
      {"seated", 1, 1}, {"watching", 2, 4}, {"playing", 3, 3}, {"disconnected", 0, 5}};
  for (const SelfCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventPlayer self = Player(kSelfSession, kSelfUserId, 4, c.seat, c.status);
    Enter(self);
    ASSERT_NE(nullptr, data.GetSelfPlayer());
    // The snapshot lists the local player elsewhere: its own record is never taken over.
    ASSERT_TRUE(PushSnapshot({TableEntry(4, 0)}, {Player(kSelfSession, kSelfUserId, 8, 0, 1)}));
    EXPECT_EQ(4, data.GetSelfPlayer()->GetTableNo());
    if (c.status == 4) {
      EXPECT_EQ(std::vector<int>{kSelfSession}, Watchers(4));
      EXPECT_EQ(0, data.GetTable(4)->GetSeatedCount());
    } else {
      EXPECT_EQ(kSelfSession, SessionAtSeat(4, c.seat));
      EXPECT_TRUE(Watchers(4).empty());
    }
    EXPECT_EQ(0, data.GetTable(8)->GetSeatedCount());
    ASSERT_TRUE(PushEvents({Event(2, SessionFields(kSelfSession))}));
  }
}

TEST_F(ViewPartTest, SnapshotNeedsTheRoom) {
  processor.SetGameRoom(nullptr);
  ASSERT_TRUE(PushSnapshot({TableEntry(2, 1)}, {}));
  EXPECT_FALSE(data.GetTable(2)->IsPlaying());
  EXPECT_EQ(0, handler.viewParts);
}

struct RangeCase {
  int previousFirst, previousLast, first, last;
  int newFirst, newLast;  // of the second request
};

TEST_F(ViewPartTest, RangeRequestCarriesThePartNotSentBefore) {
  const RangeCase cases[] = {
      {0, 9, 5, 14, 9, 14},    // overlaps the end
      {10, 19, 5, 12, 5, 10},  // overlaps the start
      {0, 9, 2, 5, 2, 5},      // inside
      {10, 19, 0, 5, 0, 5},    // wholly before
      {10, 19, 0, 25, 0, 25},  // around
      {0, 9, 20, 29, 20, 29},  // wholly after
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " after " << c.previousFirst
                                    << ".." << c.previousLast);
    server.connection.sent.clear();
    Immediate().CRoomViewPartSnapshotUpdater::RequestTableRange(100,
                                                                200);  // a range unrelated to both
    server.connection.sent.clear();
    ASSERT_TRUE(RequestNow(c.previousFirst, c.previousLast));
    ASSERT_TRUE(RequestNow(c.first, c.last));
    ASSERT_EQ(2u, Requests().size());
    EXPECT_EQ((std::vector<int>{c.first, c.last, c.newFirst, c.newLast}), Requests()[1]);
  }
}

TEST_F(ViewPartTest, FirstRangeAsksForAllOfItAndTheSameRangeTwiceSendsOnce) {
  EXPECT_TRUE(RequestNow(0, 9));
  EXPECT_FALSE(RequestNow(0, 9));
  EXPECT_FALSE(RequestNow(-1, 9));
  EXPECT_FALSE(RequestNow(9, 0));
  ASSERT_EQ(1u, Requests().size());
  EXPECT_EQ((std::vector<int>{0, 9, -1, -1}), Requests()[0]);
}

TEST_F(ViewPartTest, RangeCountsAsSentOnlyWhenItWasSent) {
  server.connection.state = 1;  // connecting: nothing can be sent
  EXPECT_FALSE(RequestNow(0, 9));
  EXPECT_EQ(-1, Immediate().GetPreviousFirst());
  server.connection.state = 2;
  server.connection.acceptSends = false;  // the connection refuses
  EXPECT_FALSE(RequestNow(0, 9));
  EXPECT_EQ(-1, Immediate().GetPreviousFirst());
  server.connection.acceptSends = true;
  EXPECT_TRUE(RequestNow(0, 9));
  ASSERT_EQ(1u, Requests().size());
  EXPECT_EQ((std::vector<int>{0, 9, -1, -1}), Requests()[0]);
}

TEST_F(ViewPartTest, WholeRoomSnapshotAsksForTheTableRangeAndKeepsThePreviousRange) {
  ASSERT_TRUE(RequestNow(2, 4));
  processor.RequestViewPart();
  ASSERT_EQ(2u, Requests().size());
  EXPECT_EQ((std::vector<int>{kFirstTable, kLastTable, -1, -1}), Requests()[1]);
  EXPECT_EQ(2, Immediate().GetPreviousFirst());
  EXPECT_EQ(4, Immediate().GetPreviousLast());
}

// The rest is timed by a window timer of this thread. No message is dispatched between the calls
// of the burst, so a slow machine cannot let the timer go off between them; the sleeps only make
// the burst last longer than one rest. The timer must go off no sooner than the rest after the
// last call, and before a reference timer of this thread set half a rest longer just after it:
// both are held back alike when the machine is slow, and the earlier one is dispatched first.
TEST_F(ViewPartTest, BurstOfRangeRequestsSendsTheLastOnceTheViewRests) {
  static bool referenceFirst;
  static ViewPartTest* test;
  constexpr UINT kReferenceMs = kViewPartDelayMs + kViewPartDelayMs / 2;
  const DWORD start = GetTickCount();
  processor.RequestViewPartRange(0, 9);
  Sleep(kViewPartDelayMs / 3);
  processor.RequestViewPartRange(3, 12);
  Sleep(kViewPartDelayMs / 3);
  // Read before the call that starts the rest, so that this thread held up after the call
  // cannot shorten the rest it measures.
  const DWORD lastCall = GetTickCount();
  processor.RequestViewPartRange(5, 14);
  referenceFirst = false;
  test = this;
  const UINT_PTR reference = SetTimer(nullptr, 0, kReferenceMs, [](HWND, UINT, UINT_PTR, DWORD) {
    referenceFirst = referenceFirst || test->Requests().empty();
  });
  ASSERT_NE(0u, reference);
  ASSERT_TRUE(PumpUntil([&] { return !Requests().empty(); }, 10 * kViewPartDelayMs));
  KillTimer(nullptr, reference);
  EXPECT_GE(GetTickCount() - lastCall, kViewPartDelayMs - 100);
  EXPECT_GE(GetTickCount() - start, kViewPartDelayMs / 3 * 2 + kViewPartDelayMs - 100);
  EXPECT_FALSE(referenceFirst) << "the range went out later than the rest";
  ASSERT_EQ(1u, Requests().size());
  EXPECT_EQ((std::vector<int>{5, 14, -1, -1}), Requests()[0]);
  // Later expiries find nothing held back.
  PumpFor(kViewPartDelayMs + 300);
  EXPECT_EQ(1u, Requests().size());
}

// A snapshot larger than the protocol keeps between answers. The room's own room data takes
// its player list over; a room data that answers only IModifiableRoomData gets copies. The
// room comes out the same either way, and stays so after the next large snapshot (whose
// decode would land on the first list's memory had that been freed under the players).
struct ListCase {
  const char* name;
  bool roomDataItself;  // as the game room hands it; else the stand-in that forwards
};
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class LargeViewPartTest : public ViewPartTest, public testing::WithParamInterface<ListCase> {
 protected:
  static constexpr int kListed = static_cast<int>(kKeptPlayerRecords) * 2 + 7;
  static constexpr int kFirstSession = 1000;
  static constexpr int kSecondSession = 5000;
  // Seated at every seat of the room first, then watchers, then players standing.
  static EventPlayer Listed(int i, int firstSession) {
    const int seats = (kLastTable - kFirstTable + 1) * 4;
    const int session = firstSession + i;
    if (i < seats) {
      return Player(session, session, kFirstTable + i / 4, static_cast<uint8_t>(i % 4), 1);
    }
    if (i < seats + 10) return Player(session, session, kFirstTable + i % 10, 0, 4);
    return Player(session, session);
  }
  void ExpectListed(int i) {
    const EventPlayer expected = Listed(i, kFirstSession);
    IPlayer* player = data.FindPlayer(expected.session);
    ASSERT_NE(nullptr, player) << expected.session;
    const std::string name = i == 2 ? "again" : expected.name;
    EXPECT_EQ(std::wstring(name.begin(), name.end()), player->GetName()) << expected.session;
    EXPECT_EQ(expected.userId, player->GetUserId());
    EXPECT_EQ(expected.table, player->GetTableNo());
    EXPECT_EQ(expected.seat, player->GetSeatNo());
    EXPECT_EQ(expected.status, player->GetStatus());
    if (expected.status == 1) {
      EXPECT_EQ(expected.session, SessionAtSeat(expected.table, expected.seat));
    }
  }
};

TEST_P(LargeViewPartTest, EveryPlayerIsFiledWhetherTheListIsKeptOrCopied) {
  if (!GetParam().roomDataItself) processor.SetModifiableRoomData(&room);
  Enter(Player(500, 500));
  std::vector<EventPlayer> players;
  for (int i = 0; i < kListed; ++i) players.push_back(Listed(i, kFirstSession));
  players.push_back(Player(kSelfSession, kSelfUserId, 8, 0, 1));  // never taken over
  EventPlayer staged = Player(500, 500);                          // already in the room
  staged.name = "staged";
  players.push_back(staged);
  EventPlayer again = Listed(2, kFirstSession);  // listed twice: the last wins
  again.name = "again";
  players.push_back(again);
  ASSERT_TRUE(PushSnapshot({}, players));
  EXPECT_EQ(1, handler.viewParts);
  EXPECT_EQ(kListed + 1, data.GetPlayerCount());
  EXPECT_EQ(nullptr, data.FindPlayer(kSelfSession));
  EXPECT_STREQ(L"staged", data.FindPlayer(500)->GetName());
  for (int i = 0; i < kListed; ++i) ExpectListed(i);

  // Players standing get another large snapshot, then some leave and enter again.
  std::vector<EventPlayer> others;
  for (int i = 0; i < kListed; ++i)
    others.push_back(Player(kSecondSession + i, kSecondSession + i));
  ASSERT_TRUE(PushSnapshot({}, others));
  ASSERT_TRUE(PushEvents({Event(2, SessionFields(kFirstSession + 1)),
                          Event(2, SessionFields(kFirstSession + kListed - 1)),
                          Event(1, PlayerBytes(Listed(kListed - 1, kFirstSession))),
                          Event(1, PlayerBytes(Listed(1, kFirstSession)))}));
  EXPECT_EQ(2 * kListed + 1, data.GetPlayerCount());
  for (int i = 0; i < kListed; ++i) ExpectListed(i);
  EXPECT_STREQ(L"p5003", data.FindPlayer(kSecondSession + 3)->GetName());
}

INSTANTIATE_TEST_SUITE_P(Paths, LargeViewPartTest,
                         testing::Values(ListCase{"KeptByTheRoomData", true},
                                         ListCase{"CopiedThroughTheInterface", false}),
                         [](const testing::TestParamInfo<ListCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace RoomEventsTest
