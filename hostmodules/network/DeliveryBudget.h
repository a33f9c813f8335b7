// CDeliveryBudget: bounds what a worker thread may have posted to the owner thread and not yet
// delivered (a game channel's messages). Shared by the worker, which takes
// from it before posting and stops reading while it is spent, and the posted work, which gives
// back on delivery or when it is dropped; the last holder closes the event. Any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>

#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Network {

class CDeliveryBudget {
 public:
  CDeliveryBudget(size_t maxItems, size_t maxBytes)
      : m_maxItems(maxItems),
        m_maxBytes(maxBytes),
        m_space(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  CDeliveryBudget(const CDeliveryBudget&) = delete;
  CDeliveryBudget& operator=(const CDeliveryBudget&) = delete;

  bool IsValid() const { return m_space.IsValid(); }
  // Set (auto-reset) when the worker found the budget spent and some came back since.
  HANDLE SpaceEvent() const { return m_space.Get(); }

  // Worker: true when one more item may be posted now. An empty budget always admits one,
  // however large, so no item can be stuck. False means: stop reading and wait on SpaceEvent.
  bool HasRoom() {
    if (Open()) return true;
    m_waiting.store(true);
    if (!Open()) return false;
    m_waiting.store(false);  // room came back between the two looks
    return true;
  }
  void Take(size_t bytes) {
    m_items.fetch_add(1);
    m_bytes.fetch_add(bytes);
  }
  // Owner thread (or whoever drops posted work): one item is gone.
  void Give(size_t bytes) {
    m_items.fetch_sub(1);
    m_bytes.fetch_sub(bytes);
    if (m_waiting.exchange(false)) SetEvent(m_space.Get());
  }

 private:
  bool Open() const {
    const size_t items = m_items.load();
    return items == 0 || (items < m_maxItems && m_bytes.load() < m_maxBytes);
  }

  const size_t m_maxItems;
  const size_t m_maxBytes;
  Client::Utility::CScopedHandle m_space;
  std::atomic<size_t> m_items{0};
  std::atomic<size_t> m_bytes{0};
  std::atomic<bool> m_waiting{false};
};

// Gives one item back when it goes, whether its work ran or was dropped unrun.
class CBudgetShare {
 public:
  CBudgetShare(std::shared_ptr<CDeliveryBudget> budget, size_t bytes)
      : m_budget(std::move(budget)), m_bytes(bytes) {
    m_budget->Take(m_bytes);
  }
  ~CBudgetShare() { m_budget->Give(m_bytes); }
  CBudgetShare(const CBudgetShare&) = delete;
  CBudgetShare& operator=(const CBudgetShare&) = delete;

 private:
  std::shared_ptr<CDeliveryBudget> m_budget;
  size_t m_bytes;
};

}  // namespace Network
}  // namespace Ombra
