// Players of a room as the host and the processors see them.
//
// IPlayerDetail is one copy of a player's record; IPlayer is the player as the room data
// keeps it, with a current copy (what the host has taken over) and a pending copy (what the
// room client changed since). Reads answer from the pending copy when there is one; every
// write goes to the pending copy, made from the current one on the first change. Only the
// host commits (CommitDetail), after the room told it that the room data changed.
//
// Lifetime: a player belongs to the room data. An IPlayer* (and any IPlayerDetail* taken
// from it) stays valid until the player leaves the room (RemovePlayer/RemovePlayerById, for
// example when the server reports the player gone) or the room data is reset by
// ReloadConfig, which happens every time the room is attached to its logic server again,
// including re-entry after the server was lost; the room's destruction ends them all. A
// detail pointer also ends at the next CommitDetail of its player. Look players up again by
// session id (IRoomData::FindPlayer) instead of keeping pointers across those points.
//
// Thread: the host's UI thread only. Cross-module interfaces: fixed slot order, no virtual
// destructor; the room data creates and destroys players.
#pragma once

#include <cstdint>

#include "room/model/PlayerRecord.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class ITable;

class IPlayerDetail {
 public:
  virtual ITable* GetTable() = 0;             // 0: null without room data or at no table
  virtual int GetUserId() = 0;                // 1
  virtual const wchar_t* GetName() = 0;       // 2
  virtual const wchar_t* GetNickName() = 0;   // 3
  virtual int GetProfileFlag2() = 0;          // 4: ProfileFlags bit 2
  virtual uint8_t GetAge() = 0;               // 5
  virtual int GetProfileKind() = 0;           // 6: ProfileFlags & 3
  virtual int GetProfileValue1() = 0;         // 7
  virtual int GetProfileValue2() = 0;         // 8
  virtual int GetBirthYear() = 0;             // 9
  virtual int GetBirthMonth() = 0;            // 10
  virtual int GetBirthDay() = 0;              // 11
  virtual const wchar_t* GetShortText() = 0;  // 12
  virtual int GetProfileValue3() = 0;         // 13
  virtual const wchar_t* GetText1() = 0;      // 14
  virtual int GetTrailerValue() = 0;          // 15
  virtual uint8_t GetStatus() = 0;            // 16
  virtual bool IsIdle() = 0;                  // 17
  virtual bool IsSitting() = 0;               // 18
  virtual bool IsStatus2() = 0;               // 19
  virtual bool IsPlaying() = 0;               // 20
  virtual bool IsWatching() = 0;              // 21
  virtual bool IsDisconnected() = 0;          // 22
  virtual bool IsOnSeat() = 0;                // 23: at a table and not watching
  virtual bool IsWatchingTable() = 0;         // 24: at a table and watching
  virtual int GetSessionId() = 0;             // 25
  virtual int GetTableNo() = 0;               // 26
  virtual uint8_t GetSeatNo() = 0;            // 27
  virtual int GetSeatValue() = 0;             // 28
  virtual int GetRoomValue1() = 0;            // 29
  virtual int GetRoomValue2() = 0;            // 30
  virtual int GetGameValue1() = 0;            // 31
  virtual int GetGameValue2() = 0;            // 32
  virtual int GetGameValue3() = 0;            // 33
  virtual int GetGameValue4() = 0;            // 34
  virtual int GetGameValue5() = 0;            // 35
  virtual int GetInfoFlag2() = 0;             // 36
  virtual int GetInfoFlag0() = 0;             // 37
  virtual int GetInfoFlag1() = 0;             // 38
};

class IPlayer : public IPlayerDetail {
 public:
  virtual IPlayerDetail* GetDetail() = 0;                    // 39: the current copy, may be null
  virtual bool HasPendingDetail() = 0;                       // 40
  virtual void CommitDetail() = 0;                           // 41: pending becomes current
  virtual PlayerRecord* GetWritableRecord() = 0;             // 42: null without any copy
  virtual void StageRecord(const PlayerRecord* record) = 0;  // 43: whole record to pending;
                                                             //     ignored unless Size is set
  virtual void SetUserId(int userId) = 0;                    // 44
  virtual void SetName(const wchar_t* name) = 0;             // 45
  virtual void SetNickName(const wchar_t* nickName) = 0;     // 46
  virtual void SetProfileFlag2(bool flag) = 0;               // 47
  virtual void SetAge(uint8_t age) = 0;                      // 48
  virtual void SetProfileValue1(int value) = 0;              // 49
  virtual void SetProfileValue2(int value) = 0;              // 50
  virtual void SetStatus(uint8_t status) = 0;                // 51
  virtual void LeaveTable() = 0;                             // 52
  virtual void SitAt(int tableNo, uint8_t seat) = 0;         // 53
  virtual void SetStatus2() = 0;                             // 54
  virtual void SetPlaying() = 0;                             // 55
  virtual void WatchAt(int tableNo, uint8_t seat) = 0;       // 56
  virtual void SetDisconnected() = 0;                        // 57
  virtual void SetTableNo(int tableNo) = 0;                  // 58
  virtual void SetSeatNo(uint8_t seat) = 0;                  // 59
  virtual void SetSeatValue(int value) = 0;                  // 60
  virtual void SetRoomValue1(int value) = 0;                 // 61
  virtual void SetRoomValue2(int value) = 0;                 // 62
  virtual void SetGameValue1(int value) = 0;                 // 63
  virtual void SetGameValue2(int value) = 0;                 // 64
  virtual void SetGameValue3(int value) = 0;                 // 65
  virtual void SetGameValue4(int value) = 0;                 // 66
  virtual void SetGameValue5(int value) = 0;                 // 67
};

// Walks players; returning false stops the walk.
class IPlayerVisitor {
 public:
  virtual bool Visit(IPlayer* player) = 0;  // 0
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
