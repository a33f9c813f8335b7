// The room-event decoder over bytes built here: counts and declared lengths from the server
// are checked against the bytes received, and every event after a skipped one is still
// found where it starts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/processors/RoomEventProtocol.h"
#include "tests/support/RoomEventWire.h"

namespace RoomEventsTest {
namespace {

using namespace Ombra::Client::Lobby::LogicServer::Protocol;
using Ombra::Client::Utility::CPacketBuffer;
using namespace Ombra::TestSupport;

// Every valid body is addressed to this room, and bodies built for kRoom + 1 must be refused
// whole.
constexpr uint32_t kRoom = 77;

// The sessions vector needs one entry per decoded event, because the test indexes it up to the
// returned count.
struct DecodeCase {
  const char* name;
  std::vector<uint8_t> body;
  int expected;                    // events decoded, -1: packet dropped
  std::vector<uint32_t> sessions;  // the session (or record's) of each decoded event
};

// Types 1, 12 and 16 carry a full player record, so their session comes from the record; every
// other type carries the plain fields.
uint32_t SessionOf(const RoomEvent& e) {
  return (e.Type == 1 || e.Type == 12 || e.Type == 16) ? static_cast<uint32_t>(e.Player.SessionId)
                                                       : e.Fields.Session;
}

// Drops the last drop bytes, truncating whatever event ends the body; drop must not exceed the
// vector's size.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Records are varied to be padded past their fields, to carry undecodable text, or to declare a
// length 400 bytes beyond what follows.
std::vector<DecodeCase> Cases() {
  EventPlayer padded = Player(11, 1);
  padded.padding = 9;
  EventPlayer noLength = Player(12, 2);
  EventPlayer badText = Player(13, 3);
  badText.name = std::string("\xC3\x28", 2);  // invalid UTF-8 inside the declared length
  EventPlayer runsPast = Player(14, 4);
  runsPast.declaredDelta = 400;

  // A record event whose body is only a declared record length of 0.
  std::vector<uint8_t> zeroLengthRecord = CWire().U16(0).bytes;
  // Cutting 2 bytes from this body leaves the second event short of its fields, so only session 5
  // survives.
  std::vector<uint8_t> twoEvents =
      EventsBody(kRoom, {Event(2, SessionFields(5)), Event(2, SessionFields(6))});

  // A count above the slots, beyond the bytes, or of 0xFFFF drops the whole packet. A bad event
  // after good ones ends the packet with the earlier events kept. A declared length longer than
  // the fields is skipped to its end, a shorter one gives way to the fields, and an unknown type
  // is skipped by its declared length alone.
  return {
      {"another room's packet", EventsBody(kRoom + 1, {Event(2, SessionFields(5))}), -1, {}},
      {"an empty body", {}, -1, {}},
      {"a count of none", EventsBody(kRoom, {}), 0, {}},
      {"a count above the slots",
       EventsBody(kRoom, std::vector<std::vector<uint8_t>>(101, Event(7, TableFields(1)))),
       -1,
       {}},
      {"a count the bytes cannot hold", EventsBody(kRoom, {Event(2, SessionFields(5))}, 3), -1, {}},
      {"a count of 0xFFFF", EventsBody(kRoom, {Event(2, SessionFields(5))}, 0xFFFF), -1, {}},
      {"events back to back",
       EventsBody(kRoom, {Event(2, SessionFields(5)), Event(3, SitFields(6, 2, 1, 50)),
                          Event(13, LeaveTableFields(7, 2, "bye"))}),
       3,
       {5, 6, 7}},
      {"a declared length beyond the fields is skipped",
       EventsBody(kRoom, {Event(2, CWire().U32(5).Zeros(6).bytes, 10), Event(2, SessionFields(6))}),
       2,
       {5, 6}},
      {"a declared length short of the fields skips nothing",
       EventsBody(kRoom, {Event(3, SitFields(5, 2, 1, 9), 4), Event(2, SessionFields(6))}),
       2,
       {5, 6}},
      {"an unknown type is skipped by its declared length",
       EventsBody(kRoom, {Event(40, CWire().U32(1).U8(2).bytes), Event(2, SessionFields(6))}),
       1,
       {6}},
      {"the last event cut inside its fields", Cut(twoEvents, 2), 1, {5}},
      {"an event whose declared length runs past the body",
       EventsBody(kRoom, {Event(2, SessionFields(5)), Event(2, SessionFields(6), 200)}),
       1,
       {5}},
      {"player records back to back",
       EventsBody(kRoom, {Event(1, PlayerBytes(Player(1, 1))), Event(12, PlayerBytes(padded)),
                          Event(16, PlayerBytes(Player(3, 3)))}),
       3,
       {1, 11, 3}},
      {"a record of declared length 0 is skipped and the next is found",
       EventsBody(kRoom, {Event(1, zeroLengthRecord), Event(1, PlayerBytes(Player(21, 21)))}),
       1,
       {21}},
      {"a record with a malformed text is skipped and the next is found",
       EventsBody(kRoom, {Event(1, PlayerBytes(badText)), Event(1, PlayerBytes(Player(22, 22)))}),
       1,
       {22}},
      {"a record whose declared length runs past the body ends the packet",
       EventsBody(kRoom, {Event(2, SessionFields(5)), Event(1, PlayerBytes(runsPast))}),
       1,
       {5}},
      {"a leave-table text with no text",
       EventsBody(kRoom, {Event(13, LeaveTableFields(8, 2, ""))}),
       1,
       {8}},
  };
}

// Every case runs through the same slot array sized to kMaxRoomEventsPerPacket. The last argument
// is the day that record ages are counted against.
TEST(RoomEventDecoding, CountsAndLengthsAreCheckedAgainstTheBytes) {
  std::vector<RoomEvent> slots(kMaxRoomEventsPerPacket);
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body = c.body;
    // An empty body is passed as a null pointer with length 0, so the reader never gets a pointer
    // taken from an empty vector.
    CPacketBuffer reader(body.empty() ? nullptr : body.data(), body.size());
    const int count =
        DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14});
    // ASSERT stops at the first case whose count differs, and SCOPED_TRACE names that case in the
    // failure.
    ASSERT_EQ(c.expected, count);
    for (int i = 0; i < count; ++i) {
      // Decoded slots must carry a nonzero type, so 0 would mark a slot the decoder left unfilled.
      EXPECT_NE(0, slots[i].Type);
      EXPECT_EQ(c.sessions[i], SessionOf(slots[i])) << "event " << i;
    }
  }
}

// A sit with sequence 41 and an all-ones seat value, a leave with text and a full record decode
// into the first three slots.
TEST(RoomEventDecoding, FieldsOfEachTypeLandInTheirSlot) {
  std::vector<uint8_t> body = EventsBody(kRoom, {Event(3, SitFields(6, 2, 1, 0xFFFFFFFF), -1, 41),
                                                 Event(13, LeaveTableFields(7, 4, "bye")),
                                                 Event(1, PlayerBytes(Player(8, 80, 3, 2, 1)))});
  CPacketBuffer reader(body.data(), body.size());
  std::vector<RoomEvent> slots(kMaxRoomEventsPerPacket);
  ASSERT_EQ(3,
            DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14}));
  EXPECT_EQ(41u, slots[0].Sequence);
  EXPECT_EQ(2u, slots[0].Fields.Table);
  EXPECT_EQ(1, slots[0].Fields.Seat);
  // The all-ones seat value comes through unsigned and unchanged.
  EXPECT_EQ(0xFFFFFFFFu, slots[0].Fields.SeatValue);
  EXPECT_EQ(4u, slots[1].Fields.Table);
  // The leave-table text arrives as a wide string.
  EXPECT_STREQ(L"bye", slots[1].Fields.Text);
  EXPECT_EQ(80, slots[2].Player.UserId);
  EXPECT_EQ(3, slots[2].Player.TableNo);
  EXPECT_EQ(2, slots[2].Player.SeatNo);
  EXPECT_EQ(33, slots[2].Player.Age);  // born 15 June 1990, the day before
}

TEST(RoomEventDecoding, ArbitraryBytesNeverReadOutsideTheBody) {
  // Every prefix of a valid packet, and bytes flipped one at a time, decode or are refused.
  const std::vector<uint8_t> valid =
      EventsBody(kRoom, {Event(1, PlayerBytes(Player(1, 1, 2, 0, 1))),
                         Event(13, LeaveTableFields(1, 2, "x")), Event(4, SeatFields(1, 2, 0))});
  std::vector<RoomEvent> slots(kMaxRoomEventsPerPacket);
  // Each prefix, from 0 bytes to the whole body, must yield at most the three events and leave the
  // reader inside the body.
  for (size_t length = 0; length <= valid.size(); ++length) {
    std::vector<uint8_t> body(valid.begin(), valid.begin() + static_cast<long>(length));
    CPacketBuffer reader(body.empty() ? nullptr : body.data(), body.size());
    const int count =
        DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14});
    EXPECT_LE(count, 3);
    EXPECT_LE(reader.GetPosition(), body.size());
  }
  for (size_t at = 0; at < valid.size(); ++at) {
    std::vector<uint8_t> body = valid;
    // XOR with 0xA5 (binary 10100101) changes four bits of one byte, hitting the room id, counts,
    // lengths and fields in turn.
    body[at] ^= 0xA5;
    CPacketBuffer reader(body.data(), body.size());
    const int count =
        DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14});
    EXPECT_LE(count, 3);
    EXPECT_LE(reader.GetPosition(), body.size());
  }
}

}  // namespace
}  // namespace RoomEventsTest
