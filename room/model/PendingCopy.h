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
  explicit TPendingCopy(D* pending) : m_pending(pending) {}
  TPendingCopy(const TPendingCopy&) = delete;
  TPendingCopy& operator=(const TPendingCopy&) = delete;

  D* Read() const { return m_pending ? m_pending.get() : m_current.get(); }
  D* Current() const { return m_current.get(); }
  D* Pending() const { return m_pending.get(); }

  // The pending copy, made from the current one when missing; null with neither.
  D* Writable() {
    if (!m_pending && m_current) {
      m_pending.reset(new D(*m_current));
    }
    return m_pending.get();
  }

  // Replaces the pending copy (taken over).
  void SetPending(D* detail) { m_pending.reset(detail); }

  // Starts over with a pending copy only, reusing a copy already made: the one to
  // overwrite, or null when there was none.
  D* Restart() {
    if (!m_pending) m_pending = std::move(m_current);
    m_current.reset();
    return m_pending.get();
  }

  void Commit() {
    if (m_pending) {
      m_current = std::move(m_pending);
    }
  }

 private:
  std::unique_ptr<D> m_current;  // null until the first commit
  std::unique_ptr<D> m_pending;  // null when nothing changed since the last commit
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
