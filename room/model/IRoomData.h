// The room data: what the room client knows about one open room (identifiers, the room's
// configuration, the tables and seats, the players keyed by their session id on the logic
// server, and which player is the local user). Processors read it through IRoomData and
// change it through IModifiableRoomData; the host reads it through the game room.
//
// Lifetime of what it hands out: players and tables (see IPlayer.h and ITable.h) end when
// ReloadConfig resets the room data. The game room runs ReloadConfig every time it is
// attached to its logic server, so pointers the host took before the server was lost are
// invalid once the room is re-entered; a player pointer also ends when that player is
// removed. Host code keeps session ids and table numbers, not pointers.
//
// Thread: the host's UI thread only; nothing is locked. Cross-module interfaces: fixed slot
// order, no virtual destructor.
#pragma once

#include <cstdint>

#include "room/model/IPlayer.h"
#include "room/model/ITable.h"
#include "room/model/PlayerRecord.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::IUserIdentity;
using LogicServer::Protocol::IUserProfile;

// Most tables one room may have; a wider range from the server creates none.
constexpr int kMaxTableCount = 10000;

class IRoomData {
 public:
  virtual int GetServerId() = 0;                             // 0
  virtual int GetRoomId() = 0;                               // 1
  virtual uint16_t GetRoomKind() = 0;                        // 2
  virtual const char* GetConfigXml() = 0;                    // 3: UTF-8
  virtual int GetTableConfigSet() = 0;                       // 4
  virtual bool IsReplayAllowed() = 0;                        // 5
  virtual bool IsObservingAllowed() = 0;                     // 6
  virtual int GetPlayerCount() = 0;                          // 7
  virtual int GetTableCount() = 0;                           // 8
  virtual bool HasGroup() = 0;                               // 9
  virtual const wchar_t* GetGroupId() = 0;                   // 10
  virtual int GetSelfUserId() = 0;                           // 11: -1 without identity
  virtual const wchar_t* GetSelfUserName() = 0;              // 12
  virtual IUserIdentity* GetUserIdentity() = 0;              // 13
  virtual IUserProfile* GetUserProfile() = 0;                // 14
  virtual int GetSessionId() = 0;                            // 15: own session id
  virtual IPlayer* GetSelfPlayer() = 0;                      // 16
  virtual ITable* GetSelfTable() = 0;                        // 17
  virtual bool IsSelfUser(int sessionId) = 0;                // 18
  virtual bool IsSelfAtTable(int tableNo) = 0;               // 19
  virtual bool IsSelfAtSeat(int tableNo, uint8_t seat) = 0;  // 20
  virtual bool IsSelfSeated() = 0;                           // 21
  virtual void GetTableRange(int* first, int* last) = 0;     // 22
  virtual uint8_t GetSeatCount() = 0;                        // 23
  virtual bool IsTableInRange(int tableNo) = 0;              // 24
  virtual void VisitPlayers(IPlayerVisitor* visitor) = 0;    // 25: by session id
  virtual void VisitTables(ITableVisitor* visitor) = 0;      // 26: by number
  virtual void VisitTablesInRange(int first, int last, ITableVisitor* visitor) = 0;  // 27
  virtual ITable* GetTable(int tableNo) = 0;                                         // 28
  virtual IPlayer* FindPlayer(int sessionId) = 0;                                    // 29
  virtual IPlayer* FindPlayerById(int userId) = 0;                                   // 30
};

class IModifiableRoomData : public IRoomData {
 public:
  virtual void ReloadConfig() = 0;               // 31: drops tables and players
  virtual void SetSessionId(int sessionId) = 0;  // 32
  // 33: tables first..last; nothing for first >= last, a negative first or more than
  // kMaxTableCount tables.
  virtual void CreateTables(int first, int last) = 0;
  virtual void SetSeatCount(uint8_t count) = 0;  // 34
  // 35: files the record under its session id (new player, or staged on the existing
  // one) and seats it or lists it as a watcher at the table it names, leaving any seat it
  // had elsewhere. Null for a record without a session id or never decoded (Size unset).
  virtual IPlayer* AddOrUpdatePlayer(const PlayerRecord* record) = 0;
  virtual void RemovePlayer(IPlayer* player) = 0;  // 36
  // 37: deletes the player and every seat and watcher entry of its session.
  virtual void RemovePlayerById(int sessionId) = 0;
};

// Processors that read or change the room data are handed it through these.
class IRoomDataAware {
 public:
  virtual void SetRoomData(IRoomData* roomData) = 0;  // 0
};

class IRoomDataModifier {
 public:
  virtual void SetModifiableRoomData(IModifiableRoomData* roomData) = 0;  // 0
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
