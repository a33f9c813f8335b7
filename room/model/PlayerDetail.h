// CPlayerDetail: one copy of a player's record (current or pending) with the room data it
// belongs to, answering IPlayerDetail. Owned by its CPlayer; copied whole (record and room
// data pointer) when the player makes a pending copy. The record is the detail's own; it
// lies in the room's record store when the player was given one (which must outlive the
// detail), so that a large snapshot's records need not be copied. UI thread only.
#pragma once

#include "room/model/IPlayer.h"
#include "room/model/PlayerRecord.h"
#include "room/model/PlayerRecordStore.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IModifiableRoomData;

class CPlayerDetail final : public IPlayerDetail {
 public:
  // A copy of record, made by the store when there is one. roomData may be null; then
  // GetTable answers null.
  CPlayerDetail(const PlayerRecord& record, IModifiableRoomData* roomData,
                CPlayerRecordStore* store = nullptr);
  // Keeps a record the store took over, where it lies, and gives it back when it goes.
  CPlayerDetail(PlayerRecord* taken, CPlayerRecordStore& store, IModifiableRoomData* roomData);
  CPlayerDetail(const CPlayerDetail& other);
  CPlayerDetail& operator=(const CPlayerDetail&) = delete;
  ~CPlayerDetail();

  const PlayerRecord& Record() const { return *m_record; }
  PlayerRecord& MutableRecord() { return *m_record; }

  ITable* GetTable() override;
  int GetUserId() override;
  const wchar_t* GetName() override;
  const wchar_t* GetNickName() override;
  int GetProfileFlag2() override;
  uint8_t GetAge() override;
  int GetProfileKind() override;
  int GetProfileValue1() override;
  int GetProfileValue2() override;
  int GetBirthYear() override;
  int GetBirthMonth() override;
  int GetBirthDay() override;
  const wchar_t* GetShortText() override;
  int GetProfileValue3() override;
  const wchar_t* GetText1() override;
  int GetTrailerValue() override;
  uint8_t GetStatus() override;
  bool IsIdle() override;
  bool IsSitting() override;
  bool IsStatus2() override;
  bool IsPlaying() override;
  bool IsWatching() override;
  bool IsDisconnected() override;
  bool IsOnSeat() override;
  bool IsWatchingTable() override;
  int GetSessionId() override;
  int GetTableNo() override;
  uint8_t GetSeatNo() override;
  int GetSeatValue() override;
  int GetRoomValue1() override;
  int GetRoomValue2() override;
  int GetGameValue1() override;
  int GetGameValue2() override;
  int GetGameValue3() override;
  int GetGameValue4() override;
  int GetGameValue5() override;
  int GetInfoFlag2() override;
  int GetInfoFlag0() override;
  int GetInfoFlag1() override;

 private:
  CPlayerRecordStore* const m_store;  // not owned; null: m_record is allocated on its own
  PlayerRecord* const m_record;       // owned, through the store when there is one
  IModifiableRoomData* m_roomData;    // not owned; may be null
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
