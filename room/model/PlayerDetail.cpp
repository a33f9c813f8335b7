#include "room/model/PlayerDetail.h"

#include "room/model/IRoomData.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {
int Bit(uint32_t value, int bit) { return static_cast<int>((value >> bit) & 1u); }
}  // namespace

CPlayerDetail::CPlayerDetail(const PlayerRecord& record, IModifiableRoomData* roomData)
    : record_(record), roomData_(roomData) {}

ITable* CPlayerDetail::GetTable() {
    if (roomData_ == nullptr || record_.TableNo == kNoTable) {
        return nullptr;
    }
    return roomData_->GetTable(record_.TableNo);
}

int CPlayerDetail::GetUserId() { return record_.UserId; }
const wchar_t* CPlayerDetail::GetName() { return record_.Name; }
const wchar_t* CPlayerDetail::GetNickName() { return record_.NickName; }
int CPlayerDetail::GetProfileFlag2() { return (record_.ProfileFlags & kProfileFlag2Bit) != 0 ? 1 : 0; }
uint8_t CPlayerDetail::GetAge() { return record_.Age; }
int CPlayerDetail::GetProfileKind() { return record_.ProfileFlags & kProfileKindMask; }
int CPlayerDetail::GetProfileValue1() { return record_.ProfileValue1; }
int CPlayerDetail::GetProfileValue2() { return record_.ProfileValue2; }
int CPlayerDetail::GetBirthYear() { return record_.BirthDate / kBirthYearFactor; }
int CPlayerDetail::GetBirthMonth() { return (record_.BirthDate / kBirthMonthFactor) % kBirthMonthFactor; }
int CPlayerDetail::GetBirthDay() { return record_.BirthDate % kBirthMonthFactor; }
const wchar_t* CPlayerDetail::GetShortText() { return record_.ShortText; }
int CPlayerDetail::GetProfileValue3() { return record_.ProfileValue3; }
// The only accessor of the long texts; it answers the first of them.
const wchar_t* CPlayerDetail::GetText1() { return record_.Text1; }
int CPlayerDetail::GetTrailerValue() { return record_.TrailerValue; }
uint8_t CPlayerDetail::GetStatus() { return record_.Status; }
bool CPlayerDetail::IsIdle() { return record_.Status == kStatusIdle; }
bool CPlayerDetail::IsSitting() { return record_.Status == kStatusSeated; }
bool CPlayerDetail::IsStatus2() { return record_.Status == kStatusServerState; }
bool CPlayerDetail::IsPlaying() { return record_.Status == kStatusPlaying; }
bool CPlayerDetail::IsWatching() { return record_.Status == kStatusWatching; }
bool CPlayerDetail::IsDisconnected() { return record_.Status == kStatusDisconnected; }
bool CPlayerDetail::IsOnSeat() { return record_.TableNo != kNoTable && record_.Status != kStatusWatching; }
bool CPlayerDetail::IsWatchingTable() { return record_.TableNo != kNoTable && record_.Status == kStatusWatching; }
int CPlayerDetail::GetSessionId() { return record_.SessionId; }
int CPlayerDetail::GetTableNo() { return record_.TableNo; }
uint8_t CPlayerDetail::GetSeatNo() { return record_.SeatNo; }
int CPlayerDetail::GetSeatValue() { return record_.SeatValue; }
int CPlayerDetail::GetRoomValue1() { return record_.RoomValue1; }
int CPlayerDetail::GetRoomValue2() { return record_.RoomValue2; }
int CPlayerDetail::GetGameValue1() { return record_.GameValue1; }
int CPlayerDetail::GetGameValue2() { return record_.GameValue2; }
int CPlayerDetail::GetGameValue3() { return record_.GameValue3; }
int CPlayerDetail::GetGameValue4() { return record_.GameValue4; }
int CPlayerDetail::GetGameValue5() { return record_.GameValue5; }
int CPlayerDetail::GetInfoFlag2() { return Bit(record_.InfoFlags, 2); }
int CPlayerDetail::GetInfoFlag0() { return Bit(record_.InfoFlags, 0); }
int CPlayerDetail::GetInfoFlag1() { return Bit(record_.InfoFlags, 1); }

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
