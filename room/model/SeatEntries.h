// CSeatEntries: a table's seat or watcher entries (seat -> session id), kept in seat order
// with seats compared as signed 8-bit numbers, entries of one seat in the order they came.
// A table holds a handful of entries, so one sorted vector serves better than a tree: lookups
// walk a few contiguous pairs, and clearing keeps the memory, so a table that every snapshot
// empties and fills again allocates nothing once it has held its players.
// The operations are those of std::map and std::multimap that the tables use. UI thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CSeatEntries {
 public:
  using value_type = std::pair<int8_t, int>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  CSeatEntries() = default;
  CSeatEntries(const_iterator first, const_iterator last) : m_entries(first, last) {}

  iterator begin() { return m_entries.begin(); }
  iterator end() { return m_entries.end(); }
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }
  size_t size() const { return m_entries.size(); }
  void clear() { m_entries.clear(); }

  // The entries of one seat, as a range.
  std::pair<iterator, iterator> equal_range(int8_t seat) {
    return std::equal_range(m_entries.begin(), m_entries.end(), value_type(seat, 0), SeatLess);
  }
  size_t count(int8_t seat) {
    auto range = equal_range(seat);
    return static_cast<size_t>(range.second - range.first);
  }
  // The first entry of the seat, or end().
  iterator find(int8_t seat) {
    auto range = equal_range(seat);
    return range.first != range.second ? range.first : m_entries.end();
  }

  // The value of the seat's first entry, made with value 0 when the seat has none
  // (a seat map's one entry per seat).
  int& operator[](int8_t seat) {
    auto range = equal_range(seat);
    if (range.first == range.second) range.first = Insert(range.first, {seat, 0});
    return range.first->second;
  }
  // Adds an entry after those the seat already has (a watcher map's order of arrival).
  void emplace(int8_t seat, int value) { Insert(equal_range(seat).second, {seat, value}); }

  iterator erase(iterator it) { return m_entries.erase(it); }
  // Erases every entry of the seat; the number erased.
  size_t erase(int8_t seat) {
    auto range = equal_range(seat);
    const size_t erased = static_cast<size_t>(range.second - range.first);
    m_entries.erase(range.first, range.second);
    return erased;
  }

 private:
  static bool SeatLess(const value_type& a, const value_type& b) { return a.first < b.first; }
  // Room for a table of four at the first entry, so that filling a table allocates once.
  iterator Insert(iterator at, const value_type& entry) {
    constexpr size_t kFirstRoom = 4;
    if (m_entries.capacity() == 0) {
      const ptrdiff_t offset = at - m_entries.begin();
      m_entries.reserve(kFirstRoom);
      at = m_entries.begin() + offset;
    }
    return m_entries.insert(at, entry);
  }

  std::vector<value_type> m_entries;  // sorted by seat; stable within a seat
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
