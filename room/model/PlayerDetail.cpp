/*
 * Implements one copy of a player's record. Each getter reads a field of the record this detail
 * owns, and some getters decode packed values: profile flags, birth date and info flag bits.
 * GetTable looks the record's table number up in the room data on every call. Where the record
 * lives depends on the store: CopyOf has the store make it when there is one and allocates it on
 * its own otherwise. The destructor releases it the same way, so each record goes back to where it
 * came from.
 */
#include "room/model/PlayerDetail.h"

#include "room/model/IRoomData.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {
// Returns 0 or 1 for the given bit; GetInfoFlag0, GetInfoFlag1 and GetInfoFlag2 read bits 0, 1 and
// 2 of InfoFlags.
int Bit(uint32_t value, int bit) { return static_cast<int>((value >> bit) & 1u); }
PlayerRecord* CopyOf(const PlayerRecord& record, CPlayerRecordStore* store) {
  return store != nullptr ? store->Make(record) : new PlayerRecord(record);
}
}  // namespace

CPlayerDetail::CPlayerDetail(const PlayerRecord& record, IModifiableRoomData* roomData,
                             CPlayerRecordStore* store)
    : m_store(store), m_record(CopyOf(record, store)), m_roomData(roomData) {}

CPlayerDetail::CPlayerDetail(PlayerRecord* taken, CPlayerRecordStore& store,
                             IModifiableRoomData* roomData)
    : m_store(&store), m_record(taken), m_roomData(roomData) {}

// Makes its own record instead of sharing the other's, so the new pending copy can change, and
// either copy can be destroyed, without affecting the other. Only the store and room data pointers
// are shared.
CPlayerDetail::CPlayerDetail(const CPlayerDetail& other)
    : m_store(other.m_store),
      m_record(CopyOf(*other.m_record, other.m_store)),
      m_roomData(other.m_roomData) {}

// Gives the record back to the store when there is one; otherwise deletes it, since it was then
// allocated on its own.
CPlayerDetail::~CPlayerDetail() {
  if (m_store != nullptr) {
    m_store->Give(m_record);
  } else {
    delete m_record;
  }
}

// The table is looked up on each call instead of being held, so the answer follows the room data's
// current tables. kNoTable and a missing room data both give null.
ITable* CPlayerDetail::GetTable() {
  if (m_roomData == nullptr || m_record->TableNo == kNoTable) {
    return nullptr;
  }
  return m_roomData->GetTable(m_record->TableNo);
}

int CPlayerDetail::GetUserId() { return m_record->UserId; }
const wchar_t* CPlayerDetail::GetName() { return m_record->Name; }
const wchar_t* CPlayerDetail::GetNickName() { return m_record->NickName; }
int CPlayerDetail::GetProfileFlag2() {
  return (m_record->ProfileFlags & kProfileFlag2Bit) != 0 ? 1 : 0;
}
uint8_t CPlayerDetail::GetAge() { return m_record->Age; }
// Returns the ProfileFlags bits under kProfileKindMask as they lie, without shifting them.
int CPlayerDetail::GetProfileKind() { return m_record->ProfileFlags & kProfileKindMask; }
int CPlayerDetail::GetProfileValue1() { return m_record->ProfileValue1; }
int CPlayerDetail::GetProfileValue2() { return m_record->ProfileValue2; }
// Splits BirthDate by division. The year is the quotient by kBirthYearFactor. The day is the
// remainder by kBirthMonthFactor. The month is the remainder, again by kBirthMonthFactor, of the
// quotient by kBirthMonthFactor.
int CPlayerDetail::GetBirthYear() { return m_record->BirthDate / kBirthYearFactor; }
int CPlayerDetail::GetBirthMonth() {
  return (m_record->BirthDate / kBirthMonthFactor) % kBirthMonthFactor;
}
int CPlayerDetail::GetBirthDay() { return m_record->BirthDate % kBirthMonthFactor; }
const wchar_t* CPlayerDetail::GetShortText() { return m_record->ShortText; }
int CPlayerDetail::GetProfileValue3() { return m_record->ProfileValue3; }
// The only accessor of the long texts; it answers the first of them.
const wchar_t* CPlayerDetail::GetText1() { return m_record->Text1; }
int CPlayerDetail::GetTrailerValue() { return m_record->TrailerValue; }
uint8_t CPlayerDetail::GetStatus() { return m_record->Status; }
bool CPlayerDetail::IsIdle() { return m_record->Status == kStatusIdle; }
bool CPlayerDetail::IsSitting() { return m_record->Status == kStatusSeated; }
bool CPlayerDetail::IsStatus2() { return m_record->Status == kStatusServerState; }
bool CPlayerDetail::IsPlaying() { return m_record->Status == kStatusPlaying; }
bool CPlayerDetail::IsWatching() { return m_record->Status == kStatusWatching; }
bool CPlayerDetail::IsDisconnected() { return m_record->Status == kStatusDisconnected; }
// While a table number is set, any status except watching counts as being on a seat, so seated,
// playing, idle and disconnected players all answer true. With kNoTable, both this and
// IsWatchingTable answer false.
bool CPlayerDetail::IsOnSeat() {
  return m_record->TableNo != kNoTable && m_record->Status != kStatusWatching;
}
bool CPlayerDetail::IsWatchingTable() {
  return m_record->TableNo != kNoTable && m_record->Status == kStatusWatching;
}
int CPlayerDetail::GetSessionId() { return m_record->SessionId; }
int CPlayerDetail::GetTableNo() { return m_record->TableNo; }
uint8_t CPlayerDetail::GetSeatNo() { return m_record->SeatNo; }
int CPlayerDetail::GetSeatValue() { return m_record->SeatValue; }
int CPlayerDetail::GetRoomValue1() { return m_record->RoomValue1; }
int CPlayerDetail::GetRoomValue2() { return m_record->RoomValue2; }
int CPlayerDetail::GetGameValue1() { return m_record->GameValue1; }
int CPlayerDetail::GetGameValue2() { return m_record->GameValue2; }
int CPlayerDetail::GetGameValue3() { return m_record->GameValue3; }
int CPlayerDetail::GetGameValue4() { return m_record->GameValue4; }
int CPlayerDetail::GetGameValue5() { return m_record->GameValue5; }
int CPlayerDetail::GetInfoFlag2() { return Bit(m_record->InfoFlags, 2); }
int CPlayerDetail::GetInfoFlag0() { return Bit(m_record->InfoFlags, 0); }
int CPlayerDetail::GetInfoFlag1() { return Bit(m_record->InfoFlags, 1); }

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
