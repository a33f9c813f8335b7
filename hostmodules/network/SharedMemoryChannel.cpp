/*
 * Sets up the host side of a game channel in a named shared mapping: a header, two message queues
 * and named events that must not exist yet, then a watcher thread. The watcher wakes on the game's
 * events, its own wake event or returned budget, writes out what Write queued under m_writeLock,
 * reads the game's messages and posts each to the owner thread through the callback window. A
 * CDeliveryBudget bounds what is posted and not yet delivered. Close bumps m_generation and joins
 * the watcher, and OnNotice drops notices of an older generation.
 */
#include "hostmodules/network/SharedMemoryChannel.h"

#include <cstdio>
#include <new>

#include "hostmodules/gamechannel/WaitFlags.h"

namespace Ombra {
namespace Network {

using namespace GameChannel;
using Client::Utility::CScopedHandle;

namespace {

// Makes a named event that must not exist yet.
HANDLE CreateFreshEvent(const std::wstring& name) {
  // When the name exists CreateEventW opens that event instead, so it is closed and null returned:
  // only an event this call created is kept.
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

}  // namespace

// One notice on its way to the owner thread; a message gives its budget back when it goes.
struct CSharedMemoryChannel::Posted {
  std::vector<uint8_t> message;
  std::unique_ptr<CBudgetShare> share;
};

CSharedMemoryChannel::~CSharedMemoryChannel() { Close(); }

bool CSharedMemoryChannel::Create(const wchar_t* name, uint32_t size) {
  // A channel already open is refused; after Close the same object may be created again, hence the
  // flag resets below.
  if (m_view.Get() || !IsValidChannelName(name) || size < kMinChannelSize || size > kMaxChannelSize)
    return false;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  // Read at once, before another call can change the last error; an existing mapping of this name
  // is refused.
  const DWORD error = GetLastError();
  m_mapping = CScopedHandle(mapping);
  // The comma form runs Close to free what was made so far, then returns false.
  if (!m_mapping || error == ERROR_ALREADY_EXISTS) return Close(), false;
  m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
  if (!m_view.Get()) return Close(), false;
  const std::wstring base = name;
  m_toGameEvent = CScopedHandle(CreateFreshEvent(ToGameEventName(base)));
  m_toHostEvent = CScopedHandle(CreateFreshEvent(ToHostEventName(base)));
  m_gameReadEvent = CScopedHandle(CreateFreshEvent(GameReadEventName(base)));
  m_hostReadEvent = CScopedHandle(CreateFreshEvent(HostReadEventName(base)));
  m_stopEvent = CScopedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  m_wakeEvent = CScopedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!m_toGameEvent || !m_toHostEvent || !m_gameReadEvent || !m_hostReadEvent || !m_stopEvent ||
      !m_wakeEvent) {
    return Close(), false;
  }

  uint8_t* view = m_view.Get();
  auto put = [view](size_t offset, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(view + offset) = value;
  };
  // Both queues point into the view, so they must go before it, as in Close.
  m_toGame.reset(new (std::nothrow) MessageQueue(view, kOffsetToGameQueue, ToGamePlace(size)));
  m_toHost.reset(new (std::nothrow) MessageQueue(view, kOffsetToHostQueue, ToHostPlace(size)));
  std::shared_ptr<CDeliveryBudget> budget(
      new (std::nothrow) CDeliveryBudget(kMaxUndelivered, kMaxUndeliveredBytes));
  if (!m_toGame || !m_toHost || !budget || !budget->IsValid()) return Close(), false;
  m_toGame->Initialize();
  m_toHost->Initialize();
  put(kOffsetVersion, kChannelVersion);
  put(kOffsetSize, size);
  put(kOffsetHostState, 1);
  put(kOffsetGameState, 0);
  put(kOffsetWaitFlags, 0);
  MemoryBarrier();
  put(kOffsetMagic, kChannelMagic);  // last: a game that sees the magic sees a whole header
  m_broken = false;
  m_finishing = false;
  m_finishPosted = false;
  m_droppedWrites = 0;
  m_watching = true;
  try {
    // The budget is shared because each posted message keeps a share of it until delivered,
    // possibly after the watcher has stopped.
    m_watcher = std::thread(&CSharedMemoryChannel::Watch, this, m_generation, budget);
  } catch (...) {
    m_watching = false;
    return Close(), false;
  }
  return true;
}

void CSharedMemoryChannel::FinishReading() {
  // The exchange lets only the first call act, and only on an open channel.
  if (!m_view.Get() || m_finishing.exchange(true)) return;
  // A watcher that stopped on a scribbled queue reads nothing more: the end is now.
  if (!m_watching) {
    PostFinished(m_generation);
    return;
  }
  SetEvent(m_wakeEvent.Get());
}

void CSharedMemoryChannel::Close() {
  // Bumped first, so notices the old watcher already posted are dropped by OnNotice.
  ++m_generation;
  if (m_stopEvent) SetEvent(m_stopEvent.Get());
  // Joining before the queues are freed below ensures the watcher no longer uses them.
  if (m_watcher.joinable()) m_watcher.join();
  if (m_view.Get()) {
    // Host state 0 tells the game the host has gone.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(m_view.Get() + kOffsetHostState), 0);
    if (m_toGameEvent) SetEvent(m_toGameEvent.Get());  // a waiting game sees the close at once
  }
  {
    std::lock_guard<std::mutex> guard(m_writeLock);
    // Writes still waiting count as dropped and are reported once through the debugger output.
    m_droppedWrites += static_cast<unsigned>(m_queued.size());
    if (m_droppedWrites > 0) {
      char line[96];
      std::snprintf(line, sizeof(line), "Network: %u messages to the game were dropped\n",
                    m_droppedWrites);
      OutputDebugStringA(line);
    }
    m_droppedWrites = 0;
    m_queued.clear();
    m_queuedBytes = 0;
  }
  m_toGame.reset();
  m_toHost.reset();
  m_view.Reset();
  m_mapping.Reset();
  for (CScopedHandle* h : {&m_toGameEvent, &m_toHostEvent, &m_gameReadEvent, &m_hostReadEvent,
                           &m_stopEvent, &m_wakeEvent}) {
    h->Reset();
  }
}

bool CSharedMemoryChannel::Write(const uint8_t* bytes, uint32_t length, int) {
  // A message over the game queue's maximum could never fit, so it is refused rather than queued.
  if (!m_toGame || m_broken || (length > 0 && !bytes) || length > m_toGame->MaxMessageSize())
    return false;
  std::lock_guard<std::mutex> guard(m_writeLock);
  // Writes directly only when nothing waits, so a new message never overtakes queued ones.
  if (m_queued.empty()) {
    const MessageQueue::Result r = m_toGame->Write(bytes, length);
    if (r == MessageQueue::Result::kOk) return SetEvent(m_toGameEvent.Get()), true;
    if (r == MessageQueue::Result::kCorrupt) m_broken = true;
    if (r != MessageQueue::Result::kFull) return false;
  }
  // The game has no room now: the watcher writes it out later, behind what waits already.
  if (!m_queued.empty() &&
      (m_queued.size() >= kMaxQueuedWrites || m_queuedBytes + length > kMaxQueuedWriteBytes)) {
    ++m_droppedWrites;
    return false;
  }
  try {
    m_queued.emplace_back(bytes, bytes + length);
  } catch (...) {
    ++m_droppedWrites;
    return false;
  }
  m_queuedBytes += length;
  SetEvent(m_wakeEvent.Get());
  return true;
}

bool CSharedMemoryChannel::FlushQueuedWrites() {
  // Holds Write's lock, so queued messages leave in order.
  std::lock_guard<std::mutex> guard(m_writeLock);
  bool wrote = false;
  bool announced = false;
  while (!m_queued.empty()) {
    const std::vector<uint8_t>& next = m_queued.front();
    const MessageQueue::Result r = m_toGame->Write(next.data(), static_cast<uint32_t>(next.size()));
    // The first full result announces the wait and tries once more, so a read by the game between
    // the failed write and the announce is not missed; a second full result waits for
    // m_gameReadEvent.
    if (r == MessageQueue::Result::kFull && !announced) {
      // Ask the game to say when it has read, then look once more.
      AnnounceWait(m_view.Get(), kRoomWriterWaits);
      announced = true;
      continue;
    }
    if (r == MessageQueue::Result::kFull) break;
    // Any other result means a corrupt queue: waiting writes are discarded and false stops the
    // watcher.
    if (r != MessageQueue::Result::kOk) {
      m_queued.clear();
      m_queuedBytes = 0;
      return false;
    }
    m_queuedBytes -= next.size();
    m_queued.pop_front();
    wrote = true;
  }
  if (wrote) SetEvent(m_toGameEvent.Get());
  return true;
}

void CSharedMemoryChannel::PostNotice(unsigned generation, Notice notice,
                                      std::shared_ptr<Posted> posted) {
  // The closure holds posted, so the message and its budget share live until the callback runs or
  // is dropped.
  m_callbacks.Post([this, generation, notice, posted] {
    static const std::vector<uint8_t> kNone;
    OnNotice(generation, notice, posted ? posted->message : kNone);
  });
}

void CSharedMemoryChannel::PostFinished(unsigned generation) {
  // FinishReading and the watcher may both get here; the exchange posts the end once.
  if (!m_finishPosted.exchange(true)) PostNotice(generation, Notice::kFinished, nullptr);
}

bool CSharedMemoryChannel::ReadMessages(unsigned generation,
                                        const std::shared_ptr<CDeliveryBudget>& budget, bool* empty,
                                        size_t* finishLeft) {
  bool took = false;
  *empty = false;
  // Stops when the budget is spent; its space event wakes the watcher to go on.
  while ((!finishLeft || *finishLeft > 0) && budget->HasRoom()) {
    std::shared_ptr<Posted> posted = std::make_shared<Posted>();
    const MessageQueue::Result r = m_toHost->Read(&posted->message);
    if (r == MessageQueue::Result::kEmpty) {
      *empty = true;
      break;
    }
    if (r != MessageQueue::Result::kOk) return false;
    took = true;
    if (finishLeft) {
      // Bytes the record took in the queue: a prefix plus the payload rounded up to four, so a
      // 5-byte message counts kRecordPrefix + 8; the subtraction stops at zero.
      const size_t record =
          kRecordPrefix + ((posted->message.size() + 3) & ~static_cast<size_t>(3));
      *finishLeft -= record < *finishLeft ? record : *finishLeft;
    }
    posted->share.reset(new CBudgetShare(budget, posted->message.size()));
    PostNotice(generation, Notice::kData, std::move(posted));
  }
  // When the game had announced it waits for room, m_hostReadEvent tells it to write again.
  if (took && TakeWaitingWriter(m_view.Get(), kGameWriterWaits)) SetEvent(m_hostReadEvent.Get());
  return true;
}

void CSharedMemoryChannel::Watch(unsigned generation, std::shared_ptr<CDeliveryBudget> budget) {
  const volatile uint32_t* gameState =
      reinterpret_cast<const volatile uint32_t*>(m_view.Get() + kOffsetGameState);
  bool readyTold = false;
  bool finishSeen = false;
  // Once the game has ended its queue holds at most its capacity: reading more than that
  // means another writer, which must not hold off the end.
  size_t finishLeft = 0;
  // Woken by the game's messages, by the game having read (room for queued writes), by
  // Write queueing one, and by delivered messages giving budget back.
  HANDLE handles[] = {m_stopEvent.Get(), m_toHostEvent.Get(), m_gameReadEvent.Get(),
                      m_wakeEvent.Get(), budget->SpaceEvent()};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(5, handles, FALSE, INFINITE);
    // Index 0 is the stop event; a failed or abandoned wait also ends the watcher.
    if (woke == WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + 5) return;
    // Read before the queue: once the game has ended, an empty queue is its end.
    const bool finishing = m_finishing;
    if (finishing && !finishSeen) {
      finishSeen = true;
      // The most an ended game's queue can still hold: its largest message plus two record
      // prefixes.
      finishLeft = m_toHost->MaxMessageSize() + 2 * kRecordPrefix;
    }
    if (!readyTold && *gameState == 1) {
      readyTold = true;
      PostNotice(generation, Notice::kReady, nullptr);
    }
    bool empty = false;
    if (!FlushQueuedWrites() ||
        !ReadMessages(generation, budget, &empty, finishing ? &finishLeft : nullptr)) {
      // A queue the game has scribbled on: stop rather than trust it.
      m_broken = true;
      m_watching = false;
      // After FinishReading a broken queue still ends as finished.
      if (m_finishing) {
        PostFinished(generation);
      } else {
        PostNotice(generation, Notice::kBroken, nullptr);
      }
      return;
    }
    // kFinished is posted after every data notice, so it reaches the listener last.
    if (finishing && (empty || finishLeft == 0)) {
      // Everything the game wrote is posted; the end follows it.
      m_watching = false;
      PostFinished(generation);
      return;
    }
  }
}

void CSharedMemoryChannel::OnNotice(unsigned generation, Notice notice,
                                    const std::vector<uint8_t>& message) {
  // Drops notices of a closed channel, and every notice while no listener is set.
  if (generation != m_generation || !m_listener) return;
  switch (notice) {
    case Notice::kReady:
      m_listener->OnPeerReady();
      break;
    case Notice::kData:
      if (!message.empty())
        m_listener->OnData(message.data(), static_cast<uint32_t>(message.size()));
      break;
    case Notice::kBroken:
    case Notice::kFinished:
      m_listener->OnStateNotice();
      break;
  }
}

}  // namespace Network
}  // namespace Ombra
