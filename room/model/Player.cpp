/*
 * Implements CPlayer by sending each IPlayer read to the copy that reads see and each write to the
 * pending copy, both held in m_copies. Reads go through Answer, which calls the matching
 * CPlayerDetail getter. When the player has no copy at all, Answer returns a fixed value instead,
 * such as -1 for the user id, kNoSession, kNoTable or kStatusIdle. Setters reach the pending
 * record through GetWritableRecord, which copies the current copy on the first change after a
 * commit. StageRecord and Restart replace a whole record, and CommitDetail makes the pending copy
 * current.
 */
#include "room/model/Player.h"

#include <cwchar>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// Longest name the setters take; a longer one leaves the field empty rather than cut.
constexpr size_t kMaxSetNameChars = 61;

// Answers a read from the copy that reads see, or the fixed answer of a player without any.
template <typename R>
R Answer(CPlayerDetail* detail, R (CPlayerDetail::*getter)(), R none) {
  // The getter runs on whichever copy reads see, so a player answers from its pending copy even
  // before the host commits. none is returned only when both copies are missing.
  return detail != nullptr ? (detail->*getter)() : none;
}

// Writes a name all or nothing: a null text or one longer than kMaxSetNameChars leaves the field
// empty. For example, a 61-character name is copied with its terminator at index 61, while a
// 62-character name leaves only the terminator at index 0.
void CopyName(wchar_t (&field)[kNameChars], const wchar_t* text) {
  field[0] = L'\0';
  if (text == nullptr) {
    return;
  }
  // Scanning stops one character past the limit, which is enough to tell that a text is too long
  // without reading the rest of it.
  size_t length = wcsnlen(text, kMaxSetNameChars + 1);
  if (length > kMaxSetNameChars) {
    return;
  }
  wmemcpy(field, text, length);
  field[length] = L'\0';
}

}  // namespace

// The record is copied into the first pending copy, through store when one is given. The player
// has no current copy until the host's first CommitDetail.
CPlayer::CPlayer(const PlayerRecord& record, IModifiableRoomData* roomData,
                 CPlayerRecordStore* store)
    : m_copies(new CPlayerDetail(record, roomData, store)), m_roomData(roomData), m_store(store) {}

CPlayer::CPlayer(PlayerRecord* taken, CPlayerRecordStore& store, IModifiableRoomData* roomData)
    : m_copies(new CPlayerDetail(taken, store, roomData)), m_roomData(roomData), m_store(&store) {}

CPlayerDetail* CPlayer::ReadDetail() const { return m_copies.Read(); }

// Reuses the pending copy, or else the current copy moved into its place, so a reused player
// overwrites its existing record instead of allocating one. That copy already holds this player's
// store and room data, because every copy is made with them. A new detail is made only when
// neither copy exists.
void CPlayer::Restart(const PlayerRecord& record) {
  if (CPlayerDetail* detail = m_copies.Restart()) {
    detail->MutableRecord() = record;
  } else {
    m_copies.SetPending(new CPlayerDetail(record, m_roomData, m_store));
  }
}

ITable* CPlayer::GetTable() {
  return Answer<ITable*>(ReadDetail(), &CPlayerDetail::GetTable, nullptr);
}
int CPlayer::GetUserId() { return Answer(ReadDetail(), &CPlayerDetail::GetUserId, -1); }
const wchar_t* CPlayer::GetName() {
  return Answer<const wchar_t*>(ReadDetail(), &CPlayerDetail::GetName, nullptr);
}
const wchar_t* CPlayer::GetNickName() {
  return Answer<const wchar_t*>(ReadDetail(), &CPlayerDetail::GetNickName, nullptr);
}
int CPlayer::GetProfileFlag2() { return Answer(ReadDetail(), &CPlayerDetail::GetProfileFlag2, 0); }
uint8_t CPlayer::GetAge() { return Answer<uint8_t>(ReadDetail(), &CPlayerDetail::GetAge, 0); }
int CPlayer::GetProfileKind() { return Answer(ReadDetail(), &CPlayerDetail::GetProfileKind, 0); }
int CPlayer::GetProfileValue1() {
  return Answer(ReadDetail(), &CPlayerDetail::GetProfileValue1, 0);
}
int CPlayer::GetProfileValue2() {
  return Answer(ReadDetail(), &CPlayerDetail::GetProfileValue2, 0);
}
int CPlayer::GetBirthYear() { return Answer(ReadDetail(), &CPlayerDetail::GetBirthYear, 0); }
int CPlayer::GetBirthMonth() { return Answer(ReadDetail(), &CPlayerDetail::GetBirthMonth, 0); }
int CPlayer::GetBirthDay() { return Answer(ReadDetail(), &CPlayerDetail::GetBirthDay, 0); }
const wchar_t* CPlayer::GetShortText() {
  return Answer<const wchar_t*>(ReadDetail(), &CPlayerDetail::GetShortText, nullptr);
}
int CPlayer::GetProfileValue3() {
  return Answer(ReadDetail(), &CPlayerDetail::GetProfileValue3, 0);
}
const wchar_t* CPlayer::GetText1() {
  return Answer<const wchar_t*>(ReadDetail(), &CPlayerDetail::GetText1, nullptr);
}
int CPlayer::GetTrailerValue() { return Answer(ReadDetail(), &CPlayerDetail::GetTrailerValue, 0); }
// A player without copies reads as idle, which matches IsIdle's fallback of true; every other
// status test falls back to false.
uint8_t CPlayer::GetStatus() {
  return Answer<uint8_t>(ReadDetail(), &CPlayerDetail::GetStatus, kStatusIdle);
}
bool CPlayer::IsIdle() { return Answer(ReadDetail(), &CPlayerDetail::IsIdle, true); }
bool CPlayer::IsSitting() { return Answer(ReadDetail(), &CPlayerDetail::IsSitting, false); }
bool CPlayer::IsStatus2() { return Answer(ReadDetail(), &CPlayerDetail::IsStatus2, false); }
bool CPlayer::IsPlaying() { return Answer(ReadDetail(), &CPlayerDetail::IsPlaying, false); }
bool CPlayer::IsWatching() { return Answer(ReadDetail(), &CPlayerDetail::IsWatching, false); }
bool CPlayer::IsDisconnected() {
  return Answer(ReadDetail(), &CPlayerDetail::IsDisconnected, false);
}
bool CPlayer::IsOnSeat() { return Answer(ReadDetail(), &CPlayerDetail::IsOnSeat, false); }
bool CPlayer::IsWatchingTable() {
  return Answer(ReadDetail(), &CPlayerDetail::IsWatchingTable, false);
}
int CPlayer::GetSessionId() {
  return Answer(ReadDetail(), &CPlayerDetail::GetSessionId, kNoSession);
}
int CPlayer::GetTableNo() { return Answer(ReadDetail(), &CPlayerDetail::GetTableNo, kNoTable); }
uint8_t CPlayer::GetSeatNo() {
  return Answer<uint8_t>(ReadDetail(), &CPlayerDetail::GetSeatNo, kNoSeat);
}
int CPlayer::GetSeatValue() {
  return Answer(ReadDetail(), &CPlayerDetail::GetSeatValue, kNoSeatValue);
}
int CPlayer::GetRoomValue1() { return Answer(ReadDetail(), &CPlayerDetail::GetRoomValue1, 0); }
int CPlayer::GetRoomValue2() { return Answer(ReadDetail(), &CPlayerDetail::GetRoomValue2, 0); }
int CPlayer::GetGameValue1() { return Answer(ReadDetail(), &CPlayerDetail::GetGameValue1, 0); }
int CPlayer::GetGameValue2() { return Answer(ReadDetail(), &CPlayerDetail::GetGameValue2, 0); }
int CPlayer::GetGameValue3() { return Answer(ReadDetail(), &CPlayerDetail::GetGameValue3, 0); }
int CPlayer::GetGameValue4() { return Answer(ReadDetail(), &CPlayerDetail::GetGameValue4, 0); }
int CPlayer::GetGameValue5() { return Answer(ReadDetail(), &CPlayerDetail::GetGameValue5, 0); }
int CPlayer::GetInfoFlag2() { return Answer(ReadDetail(), &CPlayerDetail::GetInfoFlag2, 0); }
int CPlayer::GetInfoFlag0() { return Answer(ReadDetail(), &CPlayerDetail::GetInfoFlag0, 0); }
int CPlayer::GetInfoFlag1() { return Answer(ReadDetail(), &CPlayerDetail::GetInfoFlag1, 0); }

// Unlike the reads above, this returns only the current copy. It is null for a new or restarted
// player until the host commits, even though that player's getters already answer from the pending
// copy.
IPlayerDetail* CPlayer::GetDetail() { return m_copies.Current(); }
bool CPlayer::HasPendingDetail() { return m_copies.Pending() != nullptr; }
void CPlayer::CommitDetail() { m_copies.Commit(); }

// The first write after a commit copies the whole current copy, record included, into a new
// pending copy, so the current copy stays as the host last committed it. Later writes reuse that
// pending copy, and a player with neither copy gets null.
PlayerRecord* CPlayer::GetWritableRecord() {
  CPlayerDetail* detail = m_copies.Writable();
  return detail != nullptr ? &detail->MutableRecord() : nullptr;
}

void CPlayer::StageRecord(const PlayerRecord* record) {
  // A record that the reader never filled (its Size is not set) would stage a zeroed
  // player at table 0, seat 0.
  if (record == nullptr || record->Size != kPlayerRecordSize) {
    return;
  }
  // An existing pending copy is overwritten in place, which discards any setter changes not yet
  // committed.
  if (CPlayerDetail* pending = m_copies.Pending()) {
    pending->MutableRecord() = *record;
  } else {
    // The current copy stays as it is until CommitDetail.
    m_copies.SetPending(
        new CPlayerDetail(*record, m_roomData, m_store));  // from the record, not the current copy
  }
}

// Each setter below does nothing, without any error, when the player has no copy; otherwise it
// changes only the pending record.
void CPlayer::SetUserId(int userId) {
  if (PlayerRecord* r = GetWritableRecord()) r->UserId = userId;
}
void CPlayer::SetName(const wchar_t* name) {
  if (PlayerRecord* r = GetWritableRecord()) CopyName(r->Name, name);
}
void CPlayer::SetNickName(const wchar_t* nickName) {
  if (PlayerRecord* r = GetWritableRecord()) CopyName(r->NickName, nickName);
}
// Clears kProfileFlag2Bit and sets it again only for true, leaving every other ProfileFlags bit as
// it was.
void CPlayer::SetProfileFlag2(bool flag) {
  if (PlayerRecord* r = GetWritableRecord()) {
    r->ProfileFlags = static_cast<uint16_t>((r->ProfileFlags & ~kProfileFlag2Bit) |
                                            (flag ? kProfileFlag2Bit : 0));
  }
}
void CPlayer::SetAge(uint8_t age) {
  if (PlayerRecord* r = GetWritableRecord()) r->Age = age;
}
void CPlayer::SetProfileValue1(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->ProfileValue1 = value;
}
void CPlayer::SetProfileValue2(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->ProfileValue2 = value;
}
void CPlayer::SetStatus(uint8_t status) {
  if (PlayerRecord* r = GetWritableRecord()) r->Status = status;
}
// Changes only this player's record; no table's seat or watcher entries are touched here.
void CPlayer::LeaveTable() {
  if (PlayerRecord* r = GetWritableRecord()) {
    r->TableNo = kNoTable;
    r->Status = kStatusIdle;
    r->SeatNo = kNoSeat;
  }
}
// Table number, seat and status are written into the same pending copy in one call.
void CPlayer::SitAt(int tableNo, uint8_t seat) {
  if (PlayerRecord* r = GetWritableRecord()) {
    r->TableNo = tableNo;
    r->Status = kStatusSeated;
    r->SeatNo = seat;
  }
}
void CPlayer::SetStatus2() { SetStatus(kStatusServerState); }
void CPlayer::SetPlaying() { SetStatus(kStatusPlaying); }
// Writes the same fields as SitAt but with kStatusWatching, so for a real table number
// IsWatchingTable reads true and IsOnSeat reads false.
void CPlayer::WatchAt(int tableNo, uint8_t seat) {
  if (PlayerRecord* r = GetWritableRecord()) {
    r->TableNo = tableNo;
    r->Status = kStatusWatching;
    r->SeatNo = seat;
  }
}
void CPlayer::SetDisconnected() { SetStatus(kStatusDisconnected); }
// Changes the table number alone. Status and seat stay as they were, so IsOnSeat and
// IsWatchingTable follow the status already in the record.
void CPlayer::SetTableNo(int tableNo) {
  if (PlayerRecord* r = GetWritableRecord()) r->TableNo = tableNo;
}
void CPlayer::SetSeatNo(uint8_t seat) {
  if (PlayerRecord* r = GetWritableRecord()) r->SeatNo = seat;
}
void CPlayer::SetSeatValue(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->SeatValue = value;
}
void CPlayer::SetRoomValue1(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->RoomValue1 = value;
}
void CPlayer::SetRoomValue2(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->RoomValue2 = value;
}
void CPlayer::SetGameValue1(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->GameValue1 = value;
}
void CPlayer::SetGameValue2(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->GameValue2 = value;
}
void CPlayer::SetGameValue3(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->GameValue3 = value;
}
void CPlayer::SetGameValue4(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->GameValue4 = value;
}
void CPlayer::SetGameValue5(int value) {
  if (PlayerRecord* r = GetWritableRecord()) r->GameValue5 = value;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
