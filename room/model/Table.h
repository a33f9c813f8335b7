// CTable: a table as the room data keeps it, with a current and a pending copy of its state
// (see ITable.h and IPlayer.h for the rules). Created by the room data's CreateTables with
// one pending copy and deleted by the room data's reset or destruction; the table owns both
// copies. Seat numbers outside the room's seat count are never entered in the seat map, and
// a session sits on at most one seat and watches at most one seat of a table. UI thread only.
#pragma once

#include "room/model/ITable.h"
#include "room/model/PendingCopy.h"
#include "room/model/TableDetail.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Told when a table enters a session on a seat or as a watcher, so that the room data knows
// where a leaving player may be found without visiting every table.
class ITablePlaceListener {
 public:
  virtual void OnPlaceTaken(int sessionId, int tableNo) = 0;

 protected:
  ~ITablePlaceListener() = default;
};

class CTable final : public ITable {
 public:
  // places (may be null) is the room data's and outlives the table.
  CTable(int tableNo, IModifiableRoomData* roomData, ITablePlaceListener* places = nullptr);
  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;
  ~CTable() = default;

  // Erases every seat and watcher entry of the session (on the pending copy, made only
  // when the table holds the session). Used when a player leaves the room or moves.
  void ForgetSession(int sessionId);
  // The session has a seat or watcher entry here (in the copy that reads see).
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

  ITableDetail* GetDetail() override;
  bool HasPendingDetail() override;
  void CommitDetail() override;
  TableRecord* GetWritableTableRecord() override;
  void StageTableRecord(const TableRecord* record) override;
  void SeatPlayer(IPlayer* player) override;
  int ClearSeat(uint8_t seat, int alsoWatchers) override;
  void RemovePlayerFromSeat(IPlayer* player, int alsoWatchers) override;
  void ClearSeats(int alsoWatchers) override;
  void AddWatcher(IPlayer* player) override;
  void RemoveWatcher(IPlayer* player) override;
  int ClearSeatWatchers(uint8_t seat) override;
  void ClearWatchers() override;
  void DropWatchersOfEmptySeats() override;
  void SetPlaying(bool playing) override;
  void SetTableFlag(bool flag) override;
  ITableDetail* MarkChanged() override;
  ITableDetail* GetReadDetail() override;
  ITableDetail* GetCurrentDetail() override;
  ITableDetail* GetPendingDetail() override;
  ITableDetail* GetWritableDetail() override;

 private:
  CTableDetail* ReadDetail() const { return m_copies.Read(); }
  CTableDetail* Writable() { return m_copies.Writable(); }
  // The writable copy when the player sits or watches at this table, else null.
  CTableDetail* WritableFor(IPlayer* player);
  int SeatCount() const;

  TPendingCopy<CTableDetail> m_copies;
  IModifiableRoomData* m_roomData;  // not owned
  ITablePlaceListener* m_places;    // not owned; may be null
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
