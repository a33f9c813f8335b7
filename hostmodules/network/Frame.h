// Frame: the wire frame of a logic-server connection and the reassembler of a TCP stream.
// Pure byte code: no socket, thread or window is touched, so it can be fed arbitrary bytes.
// Layout (all integers little-endian), see README.md:
//   0 u16 magic 0x4D4F   2 u8 version 1   3 u8 option   4 u16 header size 24
//   6 u16 command id     8 u32 frame length (header + body)
//  12 u32 option value  16 u32 session id  20 u32 user id   24 body
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ombra {
namespace Network {

constexpr uint16_t kFrameMagic = 0x4D4F;
constexpr uint8_t kFrameVersion = 1;
constexpr uint32_t kFrameHeaderSize = 24;

// The largest message the logic-server protocol can carry is a view-part snapshot (answer
// 0x2104): u16 result, u32 room id, a signed u16 count of table entries of at most 1 + 127
// bytes, a signed u16 count of player records of at most 2 + 32767 bytes (their length is a
// signed u16 too). Every other message is bounded well below it.
constexpr uint32_t kMaxSignedCount = 32767;
constexpr uint32_t kMaxSnapshotTableEntry = 1 + 127;
constexpr uint32_t kMaxSnapshotPlayerRecord = 2 + 32767;
constexpr uint32_t kMaxSnapshotBody = 2 + 4 + 2 + kMaxSignedCount * kMaxSnapshotTableEntry + 2 +
                                      kMaxSignedCount * kMaxSnapshotPlayerRecord;
constexpr uint32_t kMaxFrameLength = kFrameHeaderSize + kMaxSnapshotBody;  // 1,077,936,033
static_assert(kMaxFrameLength == 1077936033u, "the frame cap follows the snapshot's bounds");

constexpr size_t kOffsetMagic = 0;
constexpr size_t kOffsetVersion = 2;
constexpr size_t kOffsetOption = 3;
constexpr size_t kOffsetHeaderSize = 4;
constexpr size_t kOffsetCommand = 6;
constexpr size_t kOffsetLength = 8;
constexpr size_t kOffsetOptionValue = 12;
constexpr size_t kOffsetSession = 16;
constexpr size_t kOffsetUser = 20;

struct FrameFields {
  uint16_t command = 0;
  uint8_t option = 0;
  uint32_t optionValue = 0;
  uint32_t sessionId = 0;
  uint32_t userId = 0;
};

// Writes the 24-byte header for a body of bodyLength bytes into out.
void WriteFrameHeader(uint8_t* out, const FrameFields& fields, uint32_t bodyLength);

// Checks a complete header; returns the frame length, or 0 when the header is malformed.
uint32_t CheckFrameHeader(const uint8_t* header);

// Cuts a byte stream into whole frames.
class CFrameAssembler {
 public:
  enum class Result { kNeedMore, kFrame, kMalformed };

  void Append(const uint8_t* bytes, size_t length);
  // Takes the next whole frame (header and body) into frame.
  Result Next(std::vector<uint8_t>* frame);

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_start = 0;  // first unread byte of m_buffer
};

}  // namespace Network
}  // namespace Ombra
