// DeliveryBudget: bounds what a worker thread may have posted to the owner thread and not yet
// delivered (a game channel's messages). Shared by the worker, which takes
// from it before posting and stops reading while it is spent, and the posted work, which gives
// back on delivery or when it is dropped; the last holder closes the event. Any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace Ombra {
namespace Network {

class DeliveryBudget {
public:
    DeliveryBudget(size_t maxItems, size_t maxBytes)
        : maxItems_(maxItems), maxBytes_(maxBytes), space_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~DeliveryBudget() {
        if (space_) CloseHandle(space_);
    }
    DeliveryBudget(const DeliveryBudget&) = delete;
    DeliveryBudget& operator=(const DeliveryBudget&) = delete;

    bool IsValid() const { return space_ != nullptr; }
    // Set (auto-reset) when the worker found the budget spent and some came back since.
    HANDLE SpaceEvent() const { return space_; }

    // Worker: true when one more item may be posted now. An empty budget always admits one,
    // however large, so no item can be stuck. False means: stop reading and wait on SpaceEvent.
    bool HasRoom() {
        if (Open()) return true;
        waiting_.store(true);
        if (!Open()) return false;
        waiting_.store(false);  // room came back between the two looks
        return true;
    }
    void Take(size_t bytes) {
        items_.fetch_add(1);
        bytes_.fetch_add(bytes);
    }
    // Owner thread (or whoever drops posted work): one item is gone.
    void Give(size_t bytes) {
        items_.fetch_sub(1);
        bytes_.fetch_sub(bytes);
        if (waiting_.exchange(false)) SetEvent(space_);
    }

private:
    bool Open() const {
        const size_t items = items_.load();
        return items == 0 || (items < maxItems_ && bytes_.load() < maxBytes_);
    }

    const size_t maxItems_;
    const size_t maxBytes_;
    HANDLE space_;
    std::atomic<size_t> items_{0};
    std::atomic<size_t> bytes_{0};
    std::atomic<bool> waiting_{false};
};

// Gives one item back when it goes, whether its work ran or was dropped unrun.
class BudgetShare {
public:
    BudgetShare(std::shared_ptr<DeliveryBudget> budget, size_t bytes) : budget_(std::move(budget)), bytes_(bytes) {
        budget_->Take(bytes_);
    }
    ~BudgetShare() { budget_->Give(bytes_); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

private:
    std::shared_ptr<DeliveryBudget> budget_;
    size_t bytes_;
};

}  // namespace Network
}  // namespace Ombra
