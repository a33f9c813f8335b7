// CSharedMemoryChannel: ISharedMemory, the room's side of a game channel (layout in
// hostmodules/gamechannel/ChannelLayout.h). Owner: the factory makes it and
// ReleaseSharedMemory deletes it, on the creating thread (which must pump messages).
// A watcher thread reads the game's messages and posts them to that thread, never more than
// a bounded number undelivered, and writes out what Write had to queue; the owner thread
// never waits on the game. Close (also from inside a callback) stops the watcher and no
// callback arrives after it.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostmodules/gamechannel/MessageQueue.h"
#include "hostmodules/network/CallbackWindow.h"
#include "hostmodules/network/DeliveryBudget.h"
#include "utility/NetworkModule.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Network {

class CSharedMemoryChannel final : public Client::Utility::ISharedMemory {
 public:
  // Messages from the game posted and not yet delivered: the watcher stops reading at
  // either bound, so a game that writes without pause meets a full queue.
  static constexpr size_t kMaxUndelivered = 256;
  static constexpr size_t kMaxUndeliveredBytes = 4 * 1024 * 1024;
  // Messages to the game that did not fit its queue: the watcher writes them out as the
  // game reads; past either bound a message is dropped and counted.
  static constexpr size_t kMaxQueuedWrites = 256;
  static constexpr size_t kMaxQueuedWriteBytes = 4 * 1024 * 1024;

  CSharedMemoryChannel() = default;
  ~CSharedMemoryChannel();
  bool IsValid() const { return m_callbacks.IsValid(); }

  void SetListener(Client::Utility::ISharedMemoryListener* listener) override {
    m_listener = listener;
  }
  // The game has ended: the watcher reads its queue to the end, then reports OnStateNotice.
  void FinishReading() override;
  bool Write(const uint8_t* bytes, uint32_t length, int flag) override;
  void Reserved3() override {}
  bool Create(const wchar_t* name, uint32_t size) override;
  void Close() override;

 private:
  enum class Notice { kReady, kData, kBroken, kFinished };
  struct Posted;
  void Watch(unsigned generation, std::shared_ptr<CDeliveryBudget> budget);
  // Watcher: reads while the budget lasts, and while *finishLeft (when given) has bytes left
  // of what the ended game's queue can have held; false when the game's queue is corrupt.
  // *empty tells whether the queue was read to its end.
  bool ReadMessages(unsigned generation, const std::shared_ptr<CDeliveryBudget>& budget,
                    bool* empty, size_t* finishLeft);
  // Watcher: writes queued messages while the game's queue takes them; false when corrupt.
  bool FlushQueuedWrites();
  void PostNotice(unsigned generation, Notice notice, std::shared_ptr<Posted> posted);
  // Posts the end after FinishReading, once, whichever thread sees it first.
  void PostFinished(unsigned generation);
  void OnNotice(unsigned generation, Notice notice, const std::vector<uint8_t>& message);

  Client::Utility::ISharedMemoryListener* m_listener = nullptr;
  Client::Utility::CScopedHandle m_mapping;
  Client::Utility::CScopedView m_view;
  Client::Utility::CScopedHandle m_toGameEvent, m_toHostEvent, m_gameReadEvent, m_hostReadEvent,
      m_stopEvent, m_wakeEvent;
  std::unique_ptr<GameChannel::MessageQueue> m_toGame, m_toHost;
  std::atomic<bool> m_broken{false};  // a queue was found corrupt: the channel carries nothing more
  std::atomic<bool> m_finishing{false};     // FinishReading: the game wrote its last message
  std::atomic<bool> m_watching{false};      // the watcher reads; cleared when it stops on its own
  std::atomic<bool> m_finishPosted{false};  // the end after FinishReading is posted (once)

  std::mutex m_writeLock;  // one writer of "to game" at a time
  std::deque<std::vector<uint8_t>>
      m_queued;                  // Protected by m_writeLock: waiting for room, in order.
  size_t m_queuedBytes = 0;      // Protected by m_writeLock.
  unsigned m_droppedWrites = 0;  // Protected by m_writeLock: since Create.

  std::thread m_watcher;
  unsigned m_generation = 0;    // bumped by Close: notices of an earlier channel are dropped
  CCallbackWindow m_callbacks;  // declared last: destroyed after the watcher is joined
};

}  // namespace Network
}  // namespace Ombra
