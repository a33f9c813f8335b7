// CTableDetail: one copy of a table's state (current or pending): its TableRecord, the seat
// map (seat -> session id, one entry per occupied seat) and the watcher map (seat ->
// session ids in the order they came). Owned by its CTable; copied whole when the table
// makes a pending copy. Players are looked up through the room data, so a session that has
// left the room reads as no player. UI thread only.
#pragma once

#include <cstdint>

#include "room/model/ITable.h"
#include "room/model/PlayerRecord.h"
#include "room/model/SeatEntries.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IModifiableRoomData;

class CTableDetail final : public ITableDetail {
 public:
  // Seats are keyed as signed 8-bit numbers, as the tables have always ordered them; a
  // seat has at most one seat entry and any number of watcher entries.
  using SeatMap = CSeatEntries;
  using WatcherMap = CSeatEntries;

  // roomData may be null; then the walks visit nothing and seats read as empty.
  CTableDetail(const TableRecord& record, IModifiableRoomData* roomData);
  CTableDetail(const CTableDetail&) = default;
  CTableDetail& operator=(const CTableDetail&) = delete;

  TableRecord& MutableRecord() { return m_record; }
  SeatMap& Seats() { return m_seats; }
  WatcherMap& Watchers() { return m_watchers; }
  const SeatMap& Seats() const { return m_seats; }
  const WatcherMap& Watchers() const { return m_watchers; }
  // True when the session sits on a seat or watches one here.
  bool HoldsSession(int sessionId) const;

  int GetTableNo() override;
  bool IsPlaying() override;
  bool GetTableFlag() override;
  void VisitSeats(IPlayerOnSeatVisitor* visitor) override;
  void FindSeat(IPlayerOnSeatVisitor* visitor) override;
  void VisitWatchers(IPlayerVisitor* visitor) override;
  void VisitSeatWatchers(uint8_t seat, IPlayerVisitor* visitor) override;
  int GetSeatedCount() override;
  IPlayer* GetPlayerAtSeat(uint8_t seat) override;

 private:
  // Walks seats 0 .. seat count - 1 until the visitor answers stopOn.
  void WalkSeats(IPlayerOnSeatVisitor* visitor, bool stopOn);
  IPlayer* PlayerOf(int sessionId);

  TableRecord m_record;
  IModifiableRoomData* m_roomData;  // not owned; may be null
  SeatMap m_seats;
  WatcherMap m_watchers;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
