// Tables and seats of a room as the host and the processors see them.
//
// ITableDetail is one copy of a table's state (its TableRecord, which session sits on which
// seat, which sessions watch which seat); ITable is the table as the room data keeps it,
// with a current and a pending copy, read and written like players (see IPlayer.h). Seats
// hold session ids: a seat whose session has left the room reads as empty.
//
// Lifetime: tables belong to the room data. An ITable* stays valid until the room data is
// reset by ReloadConfig (every attach of the room to its logic server, re-entry after a lost
// server included) or the room is destroyed; an ITableDetail* also ends at the next
// CommitDetail or StageTableRecord of its table.
//
// Thread: the host's UI thread only. Cross-module interfaces: fixed slot order, no virtual
// destructor.
#pragma once

#include <cstdint>

#include "room/model/IPlayer.h"
#include "room/model/PlayerRecord.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Walks the seats of a table; player is null for an empty seat.
class IPlayerOnSeatVisitor {
 public:
  virtual bool Visit(uint8_t seat, IPlayer* player) = 0;  // 0
};

class ITableDetail {
 public:
  virtual int GetTableNo() = 0;                                               // 0
  virtual bool IsPlaying() = 0;                                               // 1: TableFlags bit 0
  virtual bool GetTableFlag() = 0;                                            // 2: TableFlags bit 7
  virtual void VisitSeats(IPlayerOnSeatVisitor* visitor) = 0;                 // 3: stops on false
  virtual void FindSeat(IPlayerOnSeatVisitor* visitor) = 0;                   // 4: stops on true
  virtual void VisitWatchers(IPlayerVisitor* visitor) = 0;                    // 5: in seat order
  virtual void VisitSeatWatchers(uint8_t seat, IPlayerVisitor* visitor) = 0;  // 6
  virtual int GetSeatedCount() = 0;                    // 7: occupied seat entries
  virtual IPlayer* GetPlayerAtSeat(uint8_t seat) = 0;  // 8
};

class ITable : public ITableDetail {
 public:
  virtual ITableDetail* GetDetail() = 0;                         // 9: the current copy
  virtual bool HasPendingDetail() = 0;                           // 10
  virtual void CommitDetail() = 0;                               // 11
  virtual TableRecord* GetWritableTableRecord() = 0;             // 12
  virtual void StageTableRecord(const TableRecord* record) = 0;  // 13: also empties the seats
  virtual void SeatPlayer(IPlayer* player) = 0;                  // 14
  virtual int ClearSeat(uint8_t seat, int alsoWatchers) = 0;     // 15
  virtual void RemovePlayerFromSeat(IPlayer* player, int alsoWatchers) = 0;  // 16
  virtual void ClearSeats(int alsoWatchers) = 0;                             // 17
  virtual void AddWatcher(IPlayer* player) = 0;                              // 18
  virtual void RemoveWatcher(IPlayer* player) = 0;                           // 19
  virtual int ClearSeatWatchers(uint8_t seat) = 0;                           // 20
  virtual void ClearWatchers() = 0;                                          // 21
  virtual void DropWatchersOfEmptySeats() = 0;                               // 22
  virtual void SetPlaying(bool playing) = 0;                                 // 23
  virtual void SetTableFlag(bool flag) = 0;                                  // 24
  virtual ITableDetail* MarkChanged() = 0;        // 25: makes a pending copy
  virtual ITableDetail* GetReadDetail() = 0;      // 26
  virtual ITableDetail* GetCurrentDetail() = 0;   // 27
  virtual ITableDetail* GetPendingDetail() = 0;   // 28
  virtual ITableDetail* GetWritableDetail() = 0;  // 29
};

// Walks tables; returning false stops the walk.
class ITableVisitor {
 public:
  virtual bool Visit(ITable* table) = 0;  // 0
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
