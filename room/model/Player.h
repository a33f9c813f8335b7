// CPlayer: a player as the room data keeps it, with a current and a pending copy of its
// record (see IPlayer.h for the rules). Owned by the room data (CRoomData), which creates it
// with one pending copy and deletes it when the player leaves or the room data is reset;
// the player owns both copies. UI thread only.
#pragma once

#include "room/model/IPlayer.h"
#include "room/model/PendingCopy.h"
#include "room/model/PlayerDetail.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CPlayer final : public IPlayer {
 public:
  // A player whose pending copy is the given record and which has no current copy yet. Its
  // copies' records are made by store when there is one, which must outlive the player.
  CPlayer(const PlayerRecord& record, IModifiableRoomData* roomData,
          CPlayerRecordStore* store = nullptr);
  // The same with a record that store took over: the pending copy keeps it where it lies.
  CPlayer(PlayerRecord* taken, CPlayerRecordStore& store, IModifiableRoomData* roomData);
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;
  ~CPlayer() = default;

  // The copy that reads answer from (pending, else current); null with neither.
  CPlayerDetail* ReadDetail() const;
  // Becomes a new player of the room: the record is its pending copy and it has no
  // current copy (the room data reuses players that left).
  void Restart(const PlayerRecord& record);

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

  IPlayerDetail* GetDetail() override;
  bool HasPendingDetail() override;
  void CommitDetail() override;
  PlayerRecord* GetWritableRecord() override;
  void StageRecord(const PlayerRecord* record) override;
  void SetUserId(int userId) override;
  void SetName(const wchar_t* name) override;
  void SetNickName(const wchar_t* nickName) override;
  void SetProfileFlag2(bool flag) override;
  void SetAge(uint8_t age) override;
  void SetProfileValue1(int value) override;
  void SetProfileValue2(int value) override;
  void SetStatus(uint8_t status) override;
  void LeaveTable() override;
  void SitAt(int tableNo, uint8_t seat) override;
  void SetStatus2() override;
  void SetPlaying() override;
  void WatchAt(int tableNo, uint8_t seat) override;
  void SetDisconnected() override;
  void SetTableNo(int tableNo) override;
  void SetSeatNo(uint8_t seat) override;
  void SetSeatValue(int value) override;
  void SetRoomValue1(int value) override;
  void SetRoomValue2(int value) override;
  void SetGameValue1(int value) override;
  void SetGameValue2(int value) override;
  void SetGameValue3(int value) override;
  void SetGameValue4(int value) override;
  void SetGameValue5(int value) override;

 private:
  TPendingCopy<CPlayerDetail> m_copies;
  IModifiableRoomData* m_roomData;  // not owned; given to every copy
  CPlayerRecordStore* m_store;      // not owned; may be null; makes every copy's record
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
