/*
 * Carries out the table interface over the table's pending-copy holder: reads go to the copy that
 * Read() gives and changes go to the copy that Writable() gives. A change tied to a player goes
 * through WritableFor, so it lands only when the player's table number is this table's. Each seat
 * or watcher entry made for a player is reported to the place listener, so that the room data can
 * index the session's tables. Keeping the invariant of one seat entry and one watcher entry per
 * session depends on erasing the session before it is entered again.
 */
#include "room/model/Table.h"

#include <iterator>

#include "room/model/IRoomData.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// A zeroed record with only its size and number set, so a new table reads as not playing and
// without its flag.
TableRecord NewTableRecord(int tableNo) {
  TableRecord record = {};
  record.Size = kTableRecordSize;
  record.TableNo = tableNo;
  return record;
}

// Seats are keyed as int8_t, so seat 200 is erased under key -56, the same key that SeatPlayer and
// AddWatcher store it under.
int EraseSeatWatchers(CTableDetail::WatcherMap& watchers, uint8_t seat) {
  return static_cast<int>(watchers.erase(static_cast<int8_t>(seat)));
}

// Erases every entry of the session from a seat or watcher map.
template <class Map>
void EraseSession(Map& entries, int sessionId) {
  // erase hands back the entry after the erased one, so the loop moves on only when it keeps an
  // entry. This loop serves seat and watcher maps alike.
  for (auto it = entries.begin(); it != entries.end();) {
    it = it->second == sessionId ? entries.erase(it) : std::next(it);
  }
}

}  // namespace

CTable::CTable(int tableNo, IModifiableRoomData* roomData, ITablePlaceListener* places)
    : m_copies(new CTableDetail(NewTableRecord(tableNo), roomData)),
      m_roomData(roomData),
      m_places(places) {}

bool CTable::HoldsSession(int sessionId) const {
  const CTableDetail* read = ReadDetail();
  return read != nullptr && read->HoldsSession(sessionId);
}

CTableDetail* CTable::WritableFor(IPlayer* player) {
  // The player's table number is compared with the read copy's, so no writable copy is made for a
  // player seated elsewhere.
  if (player == nullptr || ReadDetail() == nullptr ||
      player->GetTableNo() != ReadDetail()->GetTableNo()) {
    return nullptr;
  }
  return Writable();
}

// Without room data the seat count is 0, so SeatPlayer turns every seat away.
int CTable::SeatCount() const { return m_roomData != nullptr ? m_roomData->GetSeatCount() : 0; }

void CTable::ForgetSession(int sessionId) {
  CTableDetail* read = ReadDetail();
  // Checking the read copy first keeps a table that never held the session from getting a writable
  // copy.
  if (read == nullptr || !read->HoldsSession(sessionId)) {
    return;
  }
  CTableDetail* detail = Writable();
  EraseSession(detail->Seats(), sessionId);
  EraseSession(detail->Watchers(), sessionId);
}

int CTable::GetTableNo() { return ReadDetail() ? ReadDetail()->GetTableNo() : kNoTable; }
bool CTable::IsPlaying() { return ReadDetail() ? ReadDetail()->IsPlaying() : false; }
bool CTable::GetTableFlag() { return ReadDetail() ? ReadDetail()->GetTableFlag() : false; }
void CTable::VisitSeats(IPlayerOnSeatVisitor* visitor) {
  if (ReadDetail()) ReadDetail()->VisitSeats(visitor);
}
void CTable::FindSeat(IPlayerOnSeatVisitor* visitor) {
  if (ReadDetail()) ReadDetail()->FindSeat(visitor);
}
void CTable::VisitWatchers(IPlayerVisitor* visitor) {
  if (ReadDetail()) ReadDetail()->VisitWatchers(visitor);
}
void CTable::VisitSeatWatchers(uint8_t seat, IPlayerVisitor* visitor) {
  if (ReadDetail()) ReadDetail()->VisitSeatWatchers(seat, visitor);
}
int CTable::GetSeatedCount() { return ReadDetail() ? ReadDetail()->GetSeatedCount() : 0; }
IPlayer* CTable::GetPlayerAtSeat(uint8_t seat) {
  return ReadDetail() ? ReadDetail()->GetPlayerAtSeat(seat) : nullptr;
}

ITableDetail* CTable::GetDetail() { return m_copies.Current(); }
bool CTable::HasPendingDetail() { return m_copies.Pending() != nullptr; }
void CTable::CommitDetail() { m_copies.Commit(); }

TableRecord* CTable::GetWritableTableRecord() {
  CTableDetail* detail = Writable();
  return detail ? &detail->MutableRecord() : nullptr;
}

void CTable::StageTableRecord(const TableRecord* record) {
  if (record == nullptr) {
    return;
  }
  // An existing pending copy is overwritten in place and its maps are emptied, which keeps their
  // capacity. In either branch the staged record comes with no seats or watchers, so players must
  // be seated again afterwards.
  if (CTableDetail* pending = m_copies.Pending()) {
    pending->MutableRecord() = *record;
    pending->Seats().clear();
    pending->Watchers().clear();
  } else {
    m_copies.SetPending(new CTableDetail(*record, m_roomData));
  }
}

void CTable::SeatPlayer(IPlayer* player) {
  CTableDetail* detail = WritableFor(player);
  const uint8_t seat = player != nullptr ? player->GetSeatNo() : kNoSeat;
  // A seat the table does not have would count as seated but never be visited.
  if (detail == nullptr || seat >= SeatCount()) {
    return;
  }
  // A player sits on one seat: a seat change within the table leaves no entry behind.
  const int sessionId = player->GetSessionId();
  EraseSession(detail->Seats(), sessionId);
  // operator[] makes the seat's entry or overwrites it, so a different session already on this
  // seat loses its entry here. The place index of that displaced session may still list this
  // table.
  detail->Seats()[static_cast<int8_t>(seat)] = sessionId;
  // The listener hears about the place only after the entry exists; the table number comes from
  // the writable copy.
  if (m_places != nullptr) m_places->OnPlaceTaken(sessionId, detail->GetTableNo());
}

int CTable::ClearSeat(uint8_t seat, int alsoWatchers) {
  CTableDetail* detail = Writable();
  if (detail == nullptr) {
    return 0;
  }
  int erased = static_cast<int>(detail->Seats().erase(static_cast<int8_t>(seat)));
  if (alsoWatchers != 0) {
    return EraseSeatWatchers(detail->Watchers(), seat);
  }
  return erased;
}

void CTable::RemovePlayerFromSeat(IPlayer* player, int alsoWatchers) {
  if (WritableFor(player) != nullptr) {
    // Only the table number is checked, so the seat the player reports is cleared whichever
    // session sits on it. The listener is not told, so the room data's place list may still name
    // this table.
    ClearSeat(player->GetSeatNo(), alsoWatchers);
  }
}

void CTable::ClearSeats(int alsoWatchers) {
  if (CTableDetail* detail = Writable()) {
    detail->Seats().clear();
    if (alsoWatchers != 0) detail->Watchers().clear();
  }
}

void CTable::AddWatcher(IPlayer* player) {
  CTableDetail* detail = WritableFor(player);
  if (detail == nullptr) {
    return;
  }
  // One entry per session: a re-sent watcher, or one that moved to another seat of this
  // table, replaces its earlier entry instead of being listed twice.
  const int sessionId = player->GetSessionId();
  EraseSession(detail->Watchers(), sessionId);
  // emplace adds the entry after the seat's existing watchers, so watchers stay in the order they
  // arrived.
  detail->Watchers().emplace(static_cast<int8_t>(player->GetSeatNo()), sessionId);
  if (m_places != nullptr) m_places->OnPlaceTaken(sessionId, detail->GetTableNo());
}

void CTable::RemoveWatcher(IPlayer* player) {
  if (CTableDetail* detail = WritableFor(player)) {
    // Every watcher entry of the session goes, on whatever seat it was watching.
    EraseSession(detail->Watchers(), player->GetSessionId());
  }
}

int CTable::ClearSeatWatchers(uint8_t seat) {
  CTableDetail* detail = Writable();
  return detail ? EraseSeatWatchers(detail->Watchers(), seat) : 0;
}

void CTable::ClearWatchers() {
  if (CTableDetail* detail = Writable()) detail->Watchers().clear();
}

void CTable::DropWatchersOfEmptySeats() {
  CTableDetail* detail = Writable();
  if (detail == nullptr) {
    return;
  }
  const int seatCount = SeatCount();
  // Only seats 0 to seat count - 1 are checked. With a seat count of 4 and seat 2 empty, the
  // watchers of seat 2 go, while watcher entries keyed at seat 4 or above stay.
  for (int seat = 0; seat < seatCount; ++seat) {
    if (detail->Seats().count(static_cast<int8_t>(seat)) == 0) {
      EraseSeatWatchers(detail->Watchers(), static_cast<uint8_t>(seat));
    }
  }
}

void CTable::SetPlaying(bool playing) {
  if (TableRecord* r = GetWritableTableRecord()) {
    // Of the other bits, only kTableFlagBit is kept. Any other bit in TableFlags is cleared, and
    // the playing bit is then set or left clear.
    r->TableFlags =
        static_cast<uint16_t>((r->TableFlags & kTableFlagBit) | (playing ? kTablePlayingBit : 0));
  }
}

void CTable::SetTableFlag(bool flag) {
  if (TableRecord* r = GetWritableTableRecord()) {
    // Only kTableFlagBit changes; every other bit stays as it was.
    r->TableFlags = static_cast<uint16_t>(flag ? (r->TableFlags | kTableFlagBit)
                                               : (r->TableFlags & ~kTableFlagBit));
  }
}

// Gets the writable copy ready before any change is made to it.
ITableDetail* CTable::MarkChanged() { return Writable(); }
ITableDetail* CTable::GetReadDetail() { return ReadDetail(); }
ITableDetail* CTable::GetCurrentDetail() { return m_copies.Current(); }
ITableDetail* CTable::GetPendingDetail() { return m_copies.Pending(); }
ITableDetail* CTable::GetWritableDetail() { return Writable(); }

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
