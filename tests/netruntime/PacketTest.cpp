/*
 * Unit tests of Packet's buffer, cursor and big-endian accessors, of BinaryPacket's four-byte
 * header, and of the reference count that frees a packet. Each test builds packets directly,
 * without the runtime. Bytes copies the whole buffer, so expectations compare every byte,
 * untouched zeros included, while getCurOffset checks the cursor on its own. The table-driven
 * cases show that a write or read that does not fit leaves both the buffer and the offset as they
 * were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "netruntime/BinaryPacket.h"
#include "netruntime/Packet.h"

namespace {

// Copies getPacketLen bytes from the start of the content, whatever the current offset is.
std::vector<unsigned char> Bytes(Packet& packet) {
  return std::vector<unsigned char>(packet.getPacketContent(),
                                    packet.getPacketContent() + packet.getPacketLen());
}

// Counts its deletions, so a test sees a packet freed exactly once.
struct DeletionCountingPacket : Packet {
  // The destructor writes through deletions, so the int must outlive the packet.
  DeletionCountingPacket(int* deletions) : Packet(0, 4), deletions(deletions) {}
  ~DeletionCountingPacket() override { ++*deletions; }
  int* deletions;
};

}  // namespace

TEST(BinaryPacket, MakePacketWritesTheHeaderAndLeavesTheOffsetAfterIt) {
  // Length 7 is the four-byte header plus 3 payload bytes. Version 1 becomes 0,1 and type 0x0203
  // becomes 2,3, both big-endian. The payload stays zero and the offset stops at 4, so the payload
  // is written next.
  Packet* packet = BinaryPacket::makePacket(7, 1, 0x0203, 3);
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->getPacketLen(), 7u);
  EXPECT_EQ(packet->getSocketID(), 7);
  EXPECT_EQ(packet->getCurOffset(), 4u);
  EXPECT_EQ(Bytes(*packet), (std::vector<unsigned char>{0, 1, 2, 3, 0, 0, 0}));
  delete packet;
}

TEST(BinaryPacket, ParserReadsVersionAndTypeOrRefusesAShortPacket) {
  BinaryPacket parser;
  Packet shortPacket(0, 3);
  // Three bytes are fewer than the four-byte header, so parsing returns 0 and consumes nothing. A
  // null packet is refused the same way.
  EXPECT_EQ(parser.parserPacket(&shortPacket), 0);
  EXPECT_EQ(shortPacket.getCurOffset(), 0u);
  EXPECT_EQ(parser.parserPacket(nullptr), 0);

  Packet packet(0, 0);
  const unsigned char header[] = {0x00, 0x02, 0x00, 0x10};
  packet.setContent(header, sizeof header);
  // On success the parser returns 1, reads 0x0002 as the version and 0x0010 as type 16, and moves
  // the offset past the header.
  EXPECT_EQ(parser.parserPacket(&packet), 1);
  EXPECT_EQ(parser.getVersion(), 2);
  EXPECT_EQ(parser.getPacketType(), 16);
  EXPECT_EQ(packet.getCurOffset(), 4u);

  // An offset placed past the end counts as nothing left, not as a huge remainder.
  packet.setCurOffset(9);
  EXPECT_EQ(parser.parserPacket(&packet), 0);
}

TEST(Packet, NewBuffersAreZeroed) {
  Packet packet(1, 64);
  // A capacity of 64 yields 64 zero bytes, with no uninitialised data.
  EXPECT_EQ(Bytes(packet), std::vector<unsigned char>(64, 0));
}

// Each case has the capacity of a fresh packet, the write to try on it, the full buffer expected
// afterwards, and the offset expected afterwards.
struct WriteCase {
  const char* name;
  unsigned capacity;
  void (*write)(Packet&);
  std::vector<unsigned char> bytes;
  unsigned offset;
};

TEST(Packet, BigEndianWritesFollowTheTable) {
  // Each "in N bytes" case gives a buffer one byte short of the value. The write is refused whole:
  // no partial bytes land and the offset stays 0. "bytes that fit" writes 2 of 3 bytes, so the
  // third stays zero and the offset is 2.
  const WriteCase cases[] = {
      {"u8", 1, [](Packet& p) { p.writeUInt8(0xAB); }, {0xAB}, 1},
      {"u16", 2, [](Packet& p) { p.writeUInt16(0x0102); }, {1, 2}, 2},
      {"u32", 4, [](Packet& p) { p.writeUInt32(0x01020304u); }, {1, 2, 3, 4}, 4},
      {"u64",
       8,
       [](Packet& p) { p.writeUInt64(0x0102030405060708ull); },
       {1, 2, 3, 4, 5, 6, 7, 8},
       8},
      {"u64 in 7 bytes",
       7,
       [](Packet& p) { p.writeUInt64(0x0102030405060708ull); },
       {0, 0, 0, 0, 0, 0, 0},
       0},
      {"u32 in 3 bytes", 3, [](Packet& p) { p.writeUInt32(0xFFFFFFFFu); }, {0, 0, 0}, 0},
      {"u16 in 1 byte", 1, [](Packet& p) { p.writeUInt16(0xFFFF); }, {0}, 0},
      {"bytes that fit",
       3,
       [](Packet& p) {
         const unsigned char b[] = {9, 8};
         p.writeByteArray(b, 2);
       },
       {9, 8, 0},
       2},
      {"bytes that do not",
       1,
       [](Packet& p) {
         const unsigned char b[] = {9, 8};
         p.writeByteArray(b, 2);
       },
       {0},
       0},
  };
  // Every case gets a new zeroed packet, so nothing carries over from an earlier write.
  for (const WriteCase& c : cases) {
    Packet packet(0, c.capacity);
    c.write(packet);
    EXPECT_EQ(Bytes(packet), c.bytes) << c.name;
    EXPECT_EQ(packet.getCurOffset(), c.offset) << c.name;
  }
}

TEST(Packet, BigEndianReadsFollowTheTableAndStopAtTheEnd) {
  // Each read case copies only the first length bytes of source, so the packet's length, not the
  // array's, limits the read. Short reads return 0 and leave the offset at 0.
  const unsigned char source[] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct ReadCase {
    const char* name;
    unsigned length;
    unsigned long long (*read)(Packet&);
    unsigned long long value;
    unsigned offset;
  } cases[] = {
      {"u8", 1, [](Packet& p) -> unsigned long long { return p.readUInt8(); }, 0x01, 1},
      {"u16", 2, [](Packet& p) -> unsigned long long { return p.readUInt16(); }, 0x0102, 2},
      {"u32", 4, [](Packet& p) -> unsigned long long { return p.readUInt32(); }, 0x01020304, 4},
      {"u64", 8, [](Packet& p) -> unsigned long long { return p.readUInt64(); },
       0x0102030405060708ull, 8},
      {"u16 of 1 byte", 1, [](Packet& p) -> unsigned long long { return p.readUInt16(); }, 0, 0},
      {"u32 of 3 bytes", 3, [](Packet& p) -> unsigned long long { return p.readUInt32(); }, 0, 0},
      {"u64 of 7 bytes", 7, [](Packet& p) -> unsigned long long { return p.readUInt64(); }, 0, 0},
      {"u8 of nothing", 0, [](Packet& p) -> unsigned long long { return p.readUInt8(); }, 0, 0},
  };
  for (const ReadCase& c : cases) {
    Packet packet(0, 0);
    packet.setContent(source, c.length);
    EXPECT_EQ(c.read(packet), c.value) << c.name;
    EXPECT_EQ(packet.getCurOffset(), c.offset) << c.name;
  }
  Packet packet(0, 0);
  packet.setContent(source, 3);
  unsigned char out[4] = {};
  // Asking for 4 of 3 bytes fails and consumes nothing. The following 3-byte read therefore still
  // starts at 0 and copies all three.
  EXPECT_FALSE(packet.readByteArray(out, 4));
  EXPECT_TRUE(packet.readByteArray(out, 3));
  EXPECT_EQ(std::memcmp(out, source, 3), 0);
  // With all 3 bytes read, checkBytesLeft(n) reports whether at least n bytes remain: 1 for n = 0,
  // 0 for n = 1.
  EXPECT_EQ(packet.checkBytesLeft(0), 1);
  EXPECT_EQ(packet.checkBytesLeft(1), 0);
}

TEST(Packet, SetContentFromItsOwnBufferCopiesBeforeFreeing) {
  Packet packet(0, 0);
  const unsigned char source[] = {1, 2, 3, 4, 5, 6};
  packet.setContent(source, sizeof source);
  // The source points two bytes into the packet's own buffer. Bytes 3 to 6 must be taken before
  // that buffer is freed, or the copy would read freed memory. The offset restarts at 0.
  packet.setContent(packet.getPacketContent() + 2, 4);
  EXPECT_EQ(Bytes(packet), (std::vector<unsigned char>{3, 4, 5, 6}));
  EXPECT_EQ(packet.getCurOffset(), 0u);
}

TEST(Packet, SetContentPtrLendsABufferThatCanBeTakenBack) {
  unsigned char lent[3] = {7, 8, 9};
  Packet packet(0, 0);
  // The packet reads straight from the caller's array. Passing null afterwards empties the packet,
  // and the array is expected to be left as it was.
  packet.setContentPtr(lent, sizeof lent);
  EXPECT_EQ(packet.readUInt8(), 7);
  packet.setContentPtr(nullptr, 0);  // the old buffer stays the caller's
  EXPECT_EQ(packet.getPacketLen(), 0u);
  EXPECT_EQ(lent[0], 7);
}

TEST(Packet, RemoteAddressRoundTrips) {
  Packet packet(0, 0);
  // The two values are stored as given and returned through the references unconverted.
  packet.setRemoteAddr(0x0100007F, 0x3412);
  unsigned ip = 0;
  unsigned short port = 0;
  packet.getRemoteAddr(ip, port);
  EXPECT_EQ(ip, 0x0100007Fu);
  EXPECT_EQ(port, 0x3412);
}

TEST(Packet, ReleaseFromOneDeletesAndFromZeroDoesNot) {
  int deletions = 0;
  DeletionCountingPacket* shared = new DeletionCountingPacket(&deletions);
  // A new packet starts at count 0 (the unshared case below shows this), so two adds make 2 and
  // the first release leaves 1.
  shared->AddReference();
  shared->AddReference();
  shared->RemoveReference();
  EXPECT_EQ(deletions, 0);
  // The release from 1 to 0 deletes the packet.
  shared->RemoveReference();
  EXPECT_EQ(deletions, 1);

  DeletionCountingPacket* unshared = new DeletionCountingPacket(&deletions);
  unshared->RemoveReference();  // 0 -> -1: not the last reference of anyone
  EXPECT_EQ(deletions, 1);
  // Its count is left at -1, so it must be deleted by hand; this is the second deletion counted.
  delete unshared;
  EXPECT_EQ(deletions, 2);
}
