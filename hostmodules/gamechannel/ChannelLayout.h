// ChannelLayout: the layout of a game channel's shared memory, shared by Network.dll (the
// room's side) and the game program's side (GameChannel). All integers little-endian.
//
//   0 u32 magic "OMGC"   4 u32 version 1   8 u32 mapping size
//  12 u32 host state (1 open, 0 closed)   16 u32 game state (1 ready)   20 u32 wait flags (WaitFlags.h)
//  24 queue header "to game"   40 queue header "to host"   64 data of both queues
// Queue header: u32 data offset, u32 capacity, u32 write position, u32 read position. The
// positions lie in [0, capacity), are multiples of 4, and are equal when the queue is empty;
// the writer always leaves 4 bytes free, so a full queue never looks empty. Records: u32
// length, the message, zero padding to a multiple of 4; a record may wrap around the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Ombra {
namespace GameChannel {

constexpr uint32_t kChannelMagic = 0x43474D4F;  // "OMGC"
constexpr uint32_t kChannelVersion = 1;
constexpr uint32_t kMinChannelSize = 4096;
constexpr uint32_t kMaxChannelSize = 64 * 1024 * 1024;

constexpr size_t kOffsetMagic = 0;
constexpr size_t kOffsetVersion = 4;
constexpr size_t kOffsetSize = 8;
constexpr size_t kOffsetHostState = 12;
constexpr size_t kOffsetGameState = 16;
constexpr size_t kOffsetToGameQueue = 24;
constexpr size_t kOffsetToHostQueue = 40;
constexpr size_t kDataStart = 64;

// Fields of a queue header, from its start.
constexpr size_t kQueueDataOffset = 0;
constexpr size_t kQueueCapacity = 4;
constexpr size_t kQueueWritePosition = 8;
constexpr size_t kQueueReadPosition = 12;

constexpr uint32_t kRecordPrefix = 4;  // the u32 length before each message

struct QueuePlace {
  uint32_t dataOffset;
  uint32_t capacity;  // a multiple of 4
};

// Where the two queues of a mapping of this size lie.
inline QueuePlace ToGamePlace(uint32_t size) {
  return {static_cast<uint32_t>(kDataStart),
          ((size - static_cast<uint32_t>(kDataStart)) / 2) & ~3u};
}
inline QueuePlace ToHostPlace(uint32_t size) {
  const QueuePlace toGame = ToGamePlace(size);
  return {toGame.dataOffset + toGame.capacity, toGame.capacity};
}

// Largest message a queue of this capacity carries.
inline uint32_t MaxMessage(uint32_t capacity) { return capacity - 2 * kRecordPrefix; }

// Names of the channel's events, derived from the mapping's name.
inline std::wstring ToGameEventName(const std::wstring& name) { return name + L"_ToGame"; }
inline std::wstring ToHostEventName(const std::wstring& name) { return name + L"_ToHost"; }
inline std::wstring GameReadEventName(const std::wstring& name) { return name + L"_GameRead"; }
inline std::wstring HostReadEventName(const std::wstring& name) { return name + L"_HostRead"; }

// A usable channel name: 1-200 characters, no backslash (no namespace prefix of its own).
inline bool IsValidChannelName(const wchar_t* name) {
  if (!name || !*name) return false;
  size_t length = 0;
  for (const wchar_t* p = name; *p; ++p, ++length) {
    if (*p == L'\\' || *p < L' ' || length >= 200) return false;
  }
  return true;
}

}  // namespace GameChannel
}  // namespace Ombra
