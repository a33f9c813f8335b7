// A game program that misbehaves towards the room, for the channel's bounds tests:
//   HostileGame <channel> flood <count> <bytes>: says ready and sends count messages (id 0x601,
//     a u32 sequence number first) without pause. The first time the room's queue is full it
//     sets the event "<channel>_Full"; then it waits for room and sends the rest, sets
//     "<channel>_Flooded" and waits for the room to close. Exit 0, or 2 when it never met a full
//     queue.
//   HostileGame <channel> stream <ms> <bytes>: says ready and waits for the event
//     "<channel>_Go"; then sends messages (id 0x601, a u32 sequence number first) without
//     pause for ms milliseconds, waiting only while the room's queue is full; then one message
//     0x602 whose body is the count sent, and it waits for the room to close. Exit 0.
//   HostileGame <channel> deaf: says ready and reads nothing until the event "<channel>_Go" is
//     set; then reads until no message came for 2 s (scaled). The exit code is the number of
//     messages read, each carrying the next sequence number (1000000 + n when message n was out
//     of order).
//   HostileGame <channel> answer <count>: says ready, then sends message n (id 0x601, sequence
//     number n) each time a message of the room came, until it sent count; then it waits for the
//     room to close. Exit 0, or 5 when the room stopped writing.
//   HostileGame <channel> burst <count> <bytes>: puts count messages (id 0x601, a u32 sequence
//     number first) into its queue before it says ready, and marks itself as a writer waiting
//     for room, so the room's first look finds them all and signals when that look has ended.
//     The exit code is the number of messages the room had taken out of the queue by then (the
//     rest stay queued); 7 when no signal came, 8 when the queue cannot hold them all.
// The events are made by the test before it starts the program.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/GameChannel.h"
#include "hostmodules/gamechannel/WaitFlags.h"
#include "tests/support/HangGuard.h"

namespace {

using namespace Ombra::GameChannel;

constexpr uint16_t kMessageGameData = 0x601;
constexpr uint16_t kMessageStreamEnd = 0x602;
// Hang guards (ms, idle; scaled by OMBRA_TIME_SCALE): of each wait for the room, and of the
// deaf reader's wait for a next message, which ends its reading. The room's messages come
// milliseconds apart.
constexpr DWORD kIdleEndMs = 2000;
constexpr DWORD kRoomWaitMs = 30000;

DWORD RoomWaitMs() { return Ombra::TestSupport::HangGuardMs(kRoomWaitMs); }
constexpr int kOutOfOrder = 1000000;

std::vector<uint8_t> Message(uint32_t sequence, uint32_t bodyBytes,
                             uint16_t id = kMessageGameData) {
  std::vector<uint8_t> m(16 + (bodyBytes < 4 ? 4 : bodyBytes), 0);
  const uint32_t total = static_cast<uint32_t>(m.size());
  for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(total >> (8 * i));
  m[4] = 16;
  m[6] = static_cast<uint8_t>(id);
  m[7] = static_cast<uint8_t>(id >> 8);
  for (int i = 0; i < 4; ++i) m[16 + i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
  return m;
}

uint32_t SequenceOf(const std::vector<uint8_t>& m) {
  if (m.size() < 20) return 0xFFFFFFFFu;
  return (static_cast<uint32_t>(m[16]) << 24) | (static_cast<uint32_t>(m[17]) << 16) |
         (static_cast<uint32_t>(m[18]) << 8) | m[19];
}

HANDLE OpenTestEvent(const std::wstring& channel, const wchar_t* suffix) {
  return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (channel + suffix).c_str());
}

int Flood(GameChannel& channel, const std::wstring& name, uint32_t count, uint32_t bytes) {
  HANDLE full = OpenTestEvent(name, L"_Full");
  HANDLE flooded = OpenTestEvent(name, L"_Flooded");
  if (!full || !flooded) return 4;
  bool metFull = false;
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> m = Message(i, bytes);
    if (channel.Send(m.data(), static_cast<uint32_t>(m.size()), 0)) continue;
    if (!metFull) {
      metFull = true;
      SetEvent(full);
    }
    if (!channel.Send(m.data(), static_cast<uint32_t>(m.size()), RoomWaitMs())) return 5;
  }
  SetEvent(flooded);
  std::vector<uint8_t> ignored;
  while (channel.Receive(&ignored, RoomWaitMs()) == GameChannel::ReceiveResult::kMessage) {
  }
  return metFull ? 0 : 2;
}

// Waits until the test sets "<channel>_Go": 0, or the exit code when it cannot.
int WaitForGo(GameChannel& channel, const std::wstring& name) {
  HANDLE go = OpenTestEvent(name, L"_Go");
  if (!go) return 4;
  while (WaitForSingleObject(go, 100) == WAIT_TIMEOUT) {
    if (!channel.HostOpen()) return 6;
  }
  return 0;
}

int Stream(GameChannel& channel, const std::wstring& name, DWORD ms, uint32_t bytes) {
  if (const int failed = WaitForGo(channel, name)) return failed;
  const DWORD start = GetTickCount();
  uint32_t sent = 0;
  for (; GetTickCount() - start < ms; ++sent) {
    const std::vector<uint8_t> m = Message(sent, bytes);
    if (!channel.Send(m.data(), static_cast<uint32_t>(m.size()), RoomWaitMs())) return 5;
  }
  const std::vector<uint8_t> end = Message(sent, 4, kMessageStreamEnd);
  if (!channel.Send(end.data(), static_cast<uint32_t>(end.size()), RoomWaitMs())) return 5;
  std::vector<uint8_t> ignored;
  while (channel.Receive(&ignored, RoomWaitMs()) == GameChannel::ReceiveResult::kMessage) {
  }
  return 0;
}

int Answer(GameChannel& channel, uint32_t count) {
  std::vector<uint8_t> m;
  for (uint32_t sent = 0; sent < count; ++sent) {
    if (channel.Receive(&m, RoomWaitMs()) != GameChannel::ReceiveResult::kMessage) return 5;
    const std::vector<uint8_t> answer = Message(sent, 4);
    if (!channel.Send(answer.data(), static_cast<uint32_t>(answer.size()), RoomWaitMs())) return 5;
  }
  while (channel.Receive(&m, RoomWaitMs()) == GameChannel::ReceiveResult::kMessage) {
  }
  return 0;
}

int Deaf(GameChannel& channel, const std::wstring& name) {
  if (const int failed = WaitForGo(channel, name)) return failed;
  int read = 0;
  std::vector<uint8_t> m;
  while (channel.Receive(&m, Ombra::TestSupport::HangGuardMs(kIdleEndMs)) ==
         GameChannel::ReceiveResult::kMessage) {
    if (SequenceOf(m) != static_cast<uint32_t>(read)) return kOutOfOrder + read;
    ++read;
  }
  return read;
}

int Burst(GameChannel& channel, const std::wstring& name, uint32_t count, uint32_t bytes) {
  uint8_t* view = channel.View();
  const uint32_t size = *reinterpret_cast<const volatile uint32_t*>(view + kOffsetSize);
  // Written past the channel's Send, which would wake the room at each message.
  MessageQueue toHost(view, kOffsetToHostQueue, ToHostPlace(size));
  const uint32_t record =
      kRecordPrefix + ((static_cast<uint32_t>(Message(0, bytes).size()) + 3) & ~3u);
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> m = Message(i, bytes);
    if (toHost.Write(m.data(), static_cast<uint32_t>(m.size())) != MessageQueue::Result::kOk)
      return 8;
  }
  HANDLE roomRead = OpenEventW(SYNCHRONIZE, FALSE, HostReadEventName(name).c_str());
  if (!roomRead) return 4;
  // The room signals its read event after a look that took messages, when a writer waits.
  AnnounceWait(view, kGameWriterWaits);
  if (!channel.SayReady()) return 3;
  if (WaitForSingleObject(roomRead, RoomWaitMs()) != WAIT_OBJECT_0) return 7;
  const uint32_t read =
      *reinterpret_cast<const volatile uint32_t*>(view + kOffsetToHostQueue + kQueueReadPosition);
  return static_cast<int>(read / record);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 3;
  const std::wstring name = argv[1];
  GameChannel channel;
  if (!channel.Open(name.c_str())) return 3;
  const std::wstring mode = argv[2];
  if (mode == L"burst" && argc >= 5) {
    return Burst(channel, name, static_cast<uint32_t>(_wtoi(argv[3])),
                 static_cast<uint32_t>(_wtoi(argv[4])));
  }
  if (!channel.SayReady()) return 3;
  if (mode == L"flood" && argc >= 5) {
    return Flood(channel, name, static_cast<uint32_t>(_wtoi(argv[3])),
                 static_cast<uint32_t>(_wtoi(argv[4])));
  }
  if (mode == L"stream" && argc >= 5) {
    return Stream(channel, name, static_cast<DWORD>(_wtoi(argv[3])),
                  static_cast<uint32_t>(_wtoi(argv[4])));
  }
  if (mode == L"answer" && argc >= 4) {
    return Answer(channel, static_cast<uint32_t>(_wtoi(argv[3])));
  }
  if (mode == L"deaf") return Deaf(channel, name);
  return 3;
}
