/*
 * Moves whole messages through one ring in the shared mapping as length-prefixed records padded to
 * 4 bytes, with the read and write positions kept in the queue's header inside the mapping. Write
 * only advances the write position and Read only the read position, each after a memory barrier,
 * so the record is whole or fully copied out before the other side sees the move. Write and Read
 * first check the header against the place this side expects, and a position out of range or not a
 * multiple of 4 reads as corrupt. Copies split in two where a record wraps past the end of the
 * data.
 */
#include "hostmodules/gamechannel/MessageQueue.h"

#include <windows.h>

#include <cstring>

namespace Ombra {
namespace GameChannel {
namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8, 0 stays 0.
uint32_t Padded(uint32_t length) { return (length + 3u) & ~3u; }

}  // namespace

MessageQueue::MessageQueue(uint8_t* base, size_t header, QueuePlace place)
    : m_base(base), m_header(header), m_place(place) {}

// Header fields are volatile, so every access reaches the shared memory that the other side
// writes.
volatile uint32_t* MessageQueue::Field(size_t offset) const {
  return reinterpret_cast<volatile uint32_t*>(m_base + m_header + offset);
}

// Sets up an empty queue; the barrier puts the header in place before later stores.
void MessageQueue::Initialize() {
  *Field(kQueueDataOffset) = m_place.dataOffset;
  *Field(kQueueCapacity) = m_place.capacity;
  *Field(kQueueWritePosition) = 0;
  *Field(kQueueReadPosition) = 0;
  MemoryBarrier();
}

bool MessageQueue::HeaderMatches() const {
  return *Field(kQueueDataOffset) == m_place.dataOffset &&
         *Field(kQueueCapacity) == m_place.capacity;
}

void MessageQueue::CopyIn(uint32_t at, const uint8_t* bytes, uint32_t length) {
  uint8_t* data = m_base + m_place.dataOffset;
  // Copies up to the end of the data, then the rest from its start; for example, capacity 64, at
  // 60, length 8 copies 4 bytes at 60 and 4 at 0. With no wrap the second copy has length 0.
  const uint32_t first = length < m_place.capacity - at ? length : m_place.capacity - at;
  std::memcpy(data + at, bytes, first);
  std::memcpy(data, bytes + first, length - first);
}

void MessageQueue::CopyOut(uint32_t at, uint8_t* bytes, uint32_t length) const {
  const uint8_t* data = m_base + m_place.dataOffset;
  const uint32_t first = length < m_place.capacity - at ? length : m_place.capacity - at;
  std::memcpy(bytes, data + at, first);
  std::memcpy(bytes + first, data, length - first);
}

bool MessageQueue::Positions(uint32_t* write, uint32_t* read) const {
  if (!HeaderMatches()) return false;
  *write = *Field(kQueueWritePosition);
  *read = *Field(kQueueReadPosition);
  MemoryBarrier();
  // OR-ing both positions tests their alignment at once: if either is not a multiple of 4, a low
  // bit stays set.
  return *write < m_place.capacity && *read < m_place.capacity && (*write | *read) % 4 == 0;
}

MessageQueue::Result MessageQueue::Write(const uint8_t* bytes, uint32_t length) {
  if (length > MaxMessageSize()) return Result::kTooLarge;
  uint32_t write = 0, read = 0;
  if (!Positions(&write, &read)) return Result::kCorrupt;
  const uint32_t capacity = m_place.capacity;
  // Bytes in use on the ring; for example, capacity 64, write 8, read 48 gives 24.
  const uint32_t used = (write + capacity - read) % capacity;
  const uint32_t record = kRecordPrefix + Padded(length);
  // For example, capacity 64 with 48 used and a 13-byte message: the record is 4 + 16 = 20, and 68
  // >= 64, so the queue is full.
  if (used + record >= capacity) return Result::kFull;
  // The length prefix is stored little-endian byte by byte, whatever the machine's own order.
  uint8_t prefix[kRecordPrefix] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length >> 16),
                                   static_cast<uint8_t>(length >> 24)};
  CopyIn(write, prefix, kRecordPrefix);
  if (length > 0) CopyIn((write + kRecordPrefix) % capacity, bytes, length);
  const uint8_t zeros[4] = {};
  // Zero padding up to the next multiple of 4; a length that already is one copies nothing.
  CopyIn((write + kRecordPrefix + length) % capacity, zeros, Padded(length) - length);
  MemoryBarrier();  // the record is whole before the reader can see it
  *Field(kQueueWritePosition) = (write + record) % capacity;
  return Result::kOk;
}

MessageQueue::Result MessageQueue::Read(std::vector<uint8_t>* message) {
  uint32_t write = 0, read = 0;
  if (!Positions(&write, &read)) return Result::kCorrupt;
  const uint32_t capacity = m_place.capacity;
  if (write == read) return Result::kEmpty;
  const uint32_t used = (write + capacity - read) % capacity;
  if (used < kRecordPrefix) return Result::kCorrupt;
  uint8_t prefix[kRecordPrefix];
  CopyOut(read, prefix, kRecordPrefix);
  const uint32_t length =
      static_cast<uint32_t>(prefix[0]) | (static_cast<uint32_t>(prefix[1]) << 8) |
      (static_cast<uint32_t>(prefix[2]) << 16) | (static_cast<uint32_t>(prefix[3]) << 24);
  // A prefix that claims more than any message may be, or more than the used bytes hold, marks the
  // queue corrupt, and the read position is left where it was.
  if (length > MaxMessageSize() || kRecordPrefix + Padded(length) > used) return Result::kCorrupt;
  message->resize(length);
  if (length > 0) CopyOut((read + kRecordPrefix) % capacity, message->data(), length);
  MemoryBarrier();  // copied out before the writer may reuse the space
  *Field(kQueueReadPosition) = (read + kRecordPrefix + Padded(length)) % capacity;
  return Result::kOk;
}

}  // namespace GameChannel
}  // namespace Ombra
