// TListenerRegistry: the listeners of one event interface, called in groups of fixed order:
// -3 first, then groups 0 and above ascending, then -1 (the default), then -2 last. Fire
// works on a copy and checks each listener again just before its call, so listeners may add
// and remove listeners (themselves included) from inside a notification. Does not own its
// listeners; one thread (the owner's); must outlive every Fire in progress.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <utility>

#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Utility {

template <typename TListener>
class TListenerRegistry {
 public:
  static constexpr int kDefaultGroup = -1;
  static constexpr int kLastGroup = -2;
  static constexpr int kFirstGroup = -3;

  TListenerRegistry() = default;
  TListenerRegistry(const TListenerRegistry&) = delete;
  TListenerRegistry& operator=(const TListenerRegistry&) = delete;

  void Add(TListener* listener) { Add(listener, kDefaultGroup); }

  // Registers listener once, at the end of group; a listener registered before moves. A
  // group below -3 only unregisters it. Null is ignored.
  void Add(TListener* listener, int group) {
    OMBRA_ASSERT_THREAD(m_thread);
    if (listener == nullptr) return;
    Remove(listener);
    if (List* special = SpecialList(group)) {
      special->push_back(listener);
    } else if (group >= 0) {
      m_groups[group].push_back(listener);
    }
  }

  void Remove(TListener* listener) {
    OMBRA_ASSERT_THREAD(m_thread);
    m_default.remove(listener);
    m_last.remove(listener);
    m_first.remove(listener);
    for (auto group = m_groups.begin(); group != m_groups.end();) {
      group->second.remove(listener);
      group = group->second.empty() ? m_groups.erase(group) : std::next(group);
    }
  }

  bool IsRegistered(TListener* listener) const {
    if (Contains(m_default, listener) || Contains(m_first, listener) ||
        Contains(m_last, listener)) {
      return true;
    }
    for (const auto& group : m_groups) {
      if (Contains(group.second, listener)) return true;
    }
    return false;
  }

  int Count() const {
    std::size_t count = m_default.size() + m_last.size() + m_first.size();
    for (const auto& group : m_groups) count += group.second.size();
    return static_cast<int>(count);
  }

  // Calls (listener->*member)(args...) on every listener still registered when its turn
  // comes; the same arguments for each; results are ignored.
  template <typename TMember, typename... TArgs>
  void Fire(TMember member, TArgs&&... args) {
    OMBRA_ASSERT_THREAD(m_thread);
    List pending(m_first);
    for (const auto& group : m_groups)
      pending.insert(pending.end(), group.second.begin(), group.second.end());
    pending.insert(pending.end(), m_default.begin(), m_default.end());
    pending.insert(pending.end(), m_last.begin(), m_last.end());
    while (!pending.empty()) {
      TListener* listener = pending.front();
      pending.pop_front();
      if (IsRegistered(listener)) (listener->*member)(args...);
    }
  }

 private:
  using List = std::list<TListener*>;

  List* SpecialList(int group) {
    switch (group) {
      case kDefaultGroup:
        return &m_default;
      case kLastGroup:
        return &m_last;
      case kFirstGroup:
        return &m_first;
      default:
        return nullptr;
    }
  }

  static bool Contains(const List& list, TListener* listener) {
    for (TListener* entry : list) {
      if (entry == listener) return true;
    }
    return false;
  }

  List m_default;                // group -1
  List m_last;                   // group -2
  List m_first;                  // group -3
  std::map<int, List> m_groups;  // groups 0 and above; no empty lists
  CThreadChecker m_thread;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
