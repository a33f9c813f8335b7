/*
 * Answers the table reads for one copy of a table's state. Seat and watcher entries hold only
 * session ids; each read turns them into players through the room data's FindPlayer at that
 * moment. Seat walks go by the room's seat count, while watcher walks go by the entries
 * themselves.
 */
#include "room/model/TableDetail.h"

#include "room/model/IRoomData.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CTableDetail::CTableDetail(const TableRecord& record, IModifiableRoomData* roomData)
    : m_record(record), m_roomData(roomData) {}

// A plain scan of both maps; a table holds only a handful of entries.
bool CTableDetail::HoldsSession(int sessionId) const {
  for (const auto& seat : m_seats) {
    if (seat.second == sessionId) return true;
  }
  for (const auto& watcher : m_watchers) {
    if (watcher.second == sessionId) return true;
  }
  return false;
}

int CTableDetail::GetTableNo() { return m_record.TableNo; }
bool CTableDetail::IsPlaying() { return (m_record.TableFlags & kTablePlayingBit) != 0; }
bool CTableDetail::GetTableFlag() { return (m_record.TableFlags & kTableFlagBit) != 0; }

IPlayer* CTableDetail::PlayerOf(int sessionId) {
  return m_roomData != nullptr ? m_roomData->FindPlayer(sessionId) : nullptr;
}

// Every seat in range is visited, empty ones too. VisitSeats stops when the visitor answers false,
// and FindSeat stops when it answers true.
void CTableDetail::WalkSeats(IPlayerOnSeatVisitor* visitor, bool stopOn) {
  if (m_roomData == nullptr || visitor == nullptr) {
    return;
  }
  // A seat count of 128 or more reads as negative here and visits no seat.
  const int seatCount = static_cast<int8_t>(m_roomData->GetSeatCount());
  for (int seat = 0; seat < seatCount; ++seat) {
    auto it = m_seats.find(static_cast<int8_t>(seat));
    // An empty seat, or one whose session FindPlayer does not resolve, is visited with a null
    // player.
    IPlayer* player = it != m_seats.end() ? PlayerOf(it->second) : nullptr;
    if (visitor->Visit(static_cast<uint8_t>(seat), player) == stopOn) {
      return;
    }
  }
}

void CTableDetail::VisitSeats(IPlayerOnSeatVisitor* visitor) { WalkSeats(visitor, false); }
void CTableDetail::FindSeat(IPlayerOnSeatVisitor* visitor) { WalkSeats(visitor, true); }

void CTableDetail::VisitWatchers(IPlayerVisitor* visitor) {
  if (m_roomData == nullptr || visitor == nullptr) {
    return;
  }
  // The walk's visitor may change this table; walk over a copy of the sessions.
  WatcherMap watchers = m_watchers;
  for (const auto& watcher : watchers) {
    if (!visitor->Visit(PlayerOf(watcher.second))) return;
  }
}

void CTableDetail::VisitSeatWatchers(uint8_t seat, IPlayerVisitor* visitor) {
  if (m_roomData == nullptr || visitor == nullptr) {
    return;
  }
  auto range = m_watchers.equal_range(static_cast<int8_t>(seat));
  // Only that seat's watchers are copied, in arrival order, so a visitor that changes the watchers
  // cannot upset the walk.
  WatcherMap watchers(range.first, range.second);
  for (const auto& watcher : watchers) {
    if (!visitor->Visit(PlayerOf(watcher.second))) return;
  }
}

// Counts the seat map's entries; CTable never enters seats outside the seat count.
int CTableDetail::GetSeatedCount() { return static_cast<int>(m_seats.size()); }

IPlayer* CTableDetail::GetPlayerAtSeat(uint8_t seat) {
  // The seat is looked up as int8_t, the key it was stored under.
  auto it = m_seats.find(static_cast<int8_t>(seat));
  return it != m_seats.end() ? PlayerOf(it->second) : nullptr;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
