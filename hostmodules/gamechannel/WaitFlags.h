// WaitFlags: the u32 at offset 20 of a channel's mapping, where a writer that found its queue
// full says that it waits, so that the reader signals its read event only then (and not after
// every message). Bit 0: the room waits for room in "to game"; bit 1: the game waits for room
// in "to host". Both processes change it, each only with interlocked operations.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hostmodules/gamechannel/ChannelLayout.h"

namespace Ombra {
namespace GameChannel {

constexpr size_t kOffsetWaitFlags = 20;
constexpr LONG kRoomWriterWaits = 1;
constexpr LONG kGameWriterWaits = 2;

inline volatile LONG* WaitFlags(uint8_t* view) {
  return reinterpret_cast<volatile LONG*>(view + kOffsetWaitFlags);
}

// Writer, after its queue was full and before it looks once more: a full barrier, so either
// this look sees the reader's progress or the reader sees the flag.
inline void AnnounceWait(uint8_t* view, LONG bit) { InterlockedOr(WaitFlags(view), bit); }

// Reader, after it took messages: true (and the flag cleared) when the writer waits.
inline bool TakeWaitingWriter(uint8_t* view, LONG bit) {
  MemoryBarrier();
  if ((*WaitFlags(view) & bit) == 0) return false;
  return (InterlockedAnd(WaitFlags(view), ~bit) & bit) != 0;
}

}  // namespace GameChannel
}  // namespace Ombra
