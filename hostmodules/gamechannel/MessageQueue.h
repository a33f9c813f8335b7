// MessageQueue: one direction of a game channel, over shared memory that the other process
// may scribble on. Owner: one side of the channel; one writer and one reader, each in its own
// process. Every value read from the shared header is checked before use; the data offset
// and capacity are the side's own, never taken from shared memory.
#pragma once

#include <cstdint>
#include <vector>

#include "hostmodules/gamechannel/ChannelLayout.h"

namespace Ombra {
namespace GameChannel {

class MessageQueue {
 public:
  enum class Result { kOk, kEmpty, kFull, kTooLarge, kCorrupt };

  // base: start of the mapping; header: offset of this queue's header.
  MessageQueue(uint8_t* base, size_t header, QueuePlace place);

  // Writer side: sets the header of a new, empty queue.
  void Initialize();
  // Both sides: the shared header still says what this side knows.
  bool HeaderMatches() const;

  Result Write(const uint8_t* bytes, uint32_t length);
  Result Read(std::vector<uint8_t>* message);

  uint32_t MaxMessageSize() const { return MaxMessage(m_place.capacity); }

 private:
  volatile uint32_t* Field(size_t offset) const;
  // Reads both positions; false when they cannot be this queue's.
  bool Positions(uint32_t* write, uint32_t* read) const;
  void CopyIn(uint32_t at, const uint8_t* bytes, uint32_t length);
  void CopyOut(uint32_t at, uint8_t* bytes, uint32_t length) const;

  uint8_t* m_base;
  size_t m_header;
  QueuePlace m_place;
};

}  // namespace GameChannel
}  // namespace Ombra
