// TPendingCopy<D>: the current and the pending copy of a player's or a table's state.
// Reads see the pending copy when there is one, else the current one; writes go to the
// pending copy, made from the current one on the first change; Commit makes the pending
// copy current (the host does that, never the room client). Owns both copies. UI thread.
#pragma once

#include <memory>
#include <utility>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

template <class D>
class TPendingCopy {
public:
    // Starts with no current copy and the given pending one (taken over).
    explicit TPendingCopy(D* pending) : pending_(pending) {}
    TPendingCopy(const TPendingCopy&) = delete;
    TPendingCopy& operator=(const TPendingCopy&) = delete;

    D* Read() const { return pending_ ? pending_.get() : current_.get(); }
    D* Current() const { return current_.get(); }
    D* Pending() const { return pending_.get(); }

    // The pending copy, made from the current one when missing; null with neither.
    D* Writable() {
        if (!pending_ && current_) {
            pending_.reset(new D(*current_));
        }
        return pending_.get();
    }

    // Replaces the pending copy (taken over).
    void SetPending(D* detail) { pending_.reset(detail); }

    // Starts over with a pending copy only, reusing a copy already made: the one to
    // overwrite, or null when there was none.
    D* Restart() {
        if (!pending_) pending_ = std::move(current_);
        current_.reset();
        return pending_.get();
    }

    void Commit() {
        if (pending_) {
            current_ = std::move(pending_);
        }
    }

private:
    std::unique_ptr<D> current_;  // null until the first commit
    std::unique_ptr<D> pending_;  // null when nothing changed since the last commit
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
