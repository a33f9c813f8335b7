/*
 * Opens the game program's side of a channel that the room created. It maps the named shared
 * memory, checks the header against ChannelLayout, builds one MessageQueue per direction and opens
 * the four named events. Send writes to the to-host queue and Receive reads the to-game queue.
 * Both retry in short waits until a deadline, and use the wait flags in the mapping so that a read
 * event is set only when a writer announced it waits. Open must succeed before the other calls do
 * anything; Close and a failed Open release everything.
 */
#include "hostmodules/gamechannel/GameChannel.h"

#include "hostmodules/gamechannel/WaitFlags.h"

namespace Ombra {
namespace GameChannel {

using Client::Utility::CScopedHandle;

namespace {

// A volatile read, so each call fetches the value from the shared memory the room may change, not
// a copy kept in a register.
uint32_t ReadU32(const uint8_t* view, size_t offset) {
  return *reinterpret_cast<const volatile uint32_t*>(view + offset);
}

HANDLE OpenNamedEvent(const std::wstring& name) {
  return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

}  // namespace

bool GameChannel::Open(const wchar_t* name) {
  // Closes first, so a second Open never keeps handles or queues of an earlier channel.
  Close();
  if (!IsValidChannelName(name)) return false;
  m_mapping = CScopedHandle(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name));
  if (!m_mapping) return false;
  m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  if (!m_view.Get()) return Close(), false;
  MEMORY_BASIC_INFORMATION region = {};
  // RegionSize tells how much of the view is mapped; a header size above it would put the queues
  // past the end of the view.
  VirtualQuery(m_view.Get(), &region, sizeof(region));
  const uint32_t size = ReadU32(m_view.Get(), kOffsetSize);
  if (ReadU32(m_view.Get(), kOffsetMagic) != kChannelMagic ||
      ReadU32(m_view.Get(), kOffsetVersion) != kChannelVersion || size < kMinChannelSize ||
      size > kMaxChannelSize || size > region.RegionSize) {
    return Close(), false;
  }
  m_toGame.reset(new MessageQueue(m_view.Get(), kOffsetToGameQueue, ToGamePlace(size)));
  m_toHost.reset(new MessageQueue(m_view.Get(), kOffsetToHostQueue, ToHostPlace(size)));
  // The headers must hold the offsets and capacities this side derives from the size, so both
  // sides agree on where each queue's data lies.
  if (!m_toGame->HeaderMatches() || !m_toHost->HeaderMatches()) return Close(), false;
  const std::wstring base = name;
  m_toGameEvent = CScopedHandle(OpenNamedEvent(ToGameEventName(base)));
  m_toHostEvent = CScopedHandle(OpenNamedEvent(ToHostEventName(base)));
  m_gameReadEvent = CScopedHandle(OpenNamedEvent(GameReadEventName(base)));
  m_hostReadEvent = CScopedHandle(OpenNamedEvent(HostReadEventName(base)));
  if (!m_toGameEvent || !m_toHostEvent || !m_gameReadEvent || !m_hostReadEvent)
    return Close(), false;
  return true;
}

void GameChannel::Close() {
  m_toGame.reset();
  m_toHost.reset();
  m_view.Reset();
  m_mapping.Reset();
  m_toGameEvent.Reset();
  m_toHostEvent.Reset();
  m_gameReadEvent.Reset();
  m_hostReadEvent.Reset();
}

bool GameChannel::SayReady() {
  if (!IsOpen()) return false;
  // An atomic store of 1 into the game state, then the to-host event wakes the room to see it.
  InterlockedExchange(reinterpret_cast<volatile LONG*>(m_view.Get() + kOffsetGameState), 1);
  return SetEvent(m_toHostEvent.Get()) != FALSE;
}

bool GameChannel::HostOpen() const {
  return IsOpen() && ReadU32(m_view.Get(), kOffsetHostState) == 1;
}

bool GameChannel::Send(const uint8_t* bytes, uint32_t length, DWORD waitMs) {
  if (!IsOpen() || (length > 0 && !bytes)) return false;
  // For example, waitMs 2000 gives up once 2000 ms of tick count have passed, counted from here.
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  for (;;) {
    const MessageQueue::Result r = m_toHost->Write(bytes, length);
    if (r == MessageQueue::Result::kOk) return SetEvent(m_toHostEvent.Get()), true;
    if (r != MessageQueue::Result::kFull || !HostOpen()) return false;
    // The write is retried after announcing the wait, so space the room freed before it could see
    // the flag is still used instead of waiting for a signal that may not come.
    AnnounceWait(m_view.Get(), kGameWriterWaits);
    if (m_toHost->Write(bytes, length) == MessageQueue::Result::kOk)
      return SetEvent(m_toHostEvent.Get()), true;
    const ULONGLONG now = GetTickCount64();
    // Past the deadline the send fails; otherwise the wait lasts the time left or 50 ms, whichever
    // is less, and HostOpen is checked again on the next round.
    if (now >= deadline) return false;
    // The room signals this after taking messages out.
    WaitForSingleObject(m_hostReadEvent.Get(), static_cast<DWORD>(deadline - now) < 50
                                                   ? static_cast<DWORD>(deadline - now)
                                                   : 50);
  }
}

GameChannel::ReceiveResult GameChannel::Receive(std::vector<uint8_t>* message, DWORD timeoutMs) {
  if (!IsOpen()) return ReceiveResult::kClosed;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const MessageQueue::Result r = m_toGame->Read(message);
    if (r == MessageQueue::Result::kOk) {
      // Taking a message frees space; the game-read event is set only when the room had announced
      // that its writer waits.
      if (TakeWaitingWriter(m_view.Get(), kRoomWriterWaits)) SetEvent(m_gameReadEvent.Get());
      return ReceiveResult::kMessage;
    }
    // A corrupt queue is reported before the host state is checked, so damage does not show up as
    // a close.
    if (r == MessageQueue::Result::kCorrupt) return ReceiveResult::kCorrupt;
    // Checked only after an empty read, so messages already queued are still delivered after the
    // room closes its side.
    if (!HostOpen()) return ReceiveResult::kClosed;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return ReceiveResult::kTimeout;
    // Short slices: the room's close is seen even when no event comes with it.
    const DWORD left = static_cast<DWORD>(deadline - now);
    WaitForSingleObject(m_toGameEvent.Get(), left < 100 ? left : 100);
  }
}

}  // namespace GameChannel
}  // namespace Ombra
