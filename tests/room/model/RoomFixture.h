// Shared pieces of the room-model tests: records made in memory.
#pragma once

#include <cwchar>

#include "room/model/PlayerRecord.h"

namespace RoomModelTest {

using Ombra::Client::Lobby::Room::Refactoring::PlayerRecord;

// A decoded record as the reader leaves it.
inline PlayerRecord MakeRecord(int sessionId, int userId, int tableNo = -1, uint8_t seat = 255,
                               uint8_t status = 0) {
  PlayerRecord r = {};
  r.Size = sizeof(PlayerRecord);
  r.UserId = userId;
  std::swprintf(r.Name, 63, L"player%d", sessionId);
  std::wcscpy(r.NickName, r.Name);
  r.SessionId = sessionId;
  r.TableNo = tableNo;
  r.SeatNo = seat;
  r.Status = status;
  r.SeatValue = -1;
  return r;
}

}  // namespace RoomModelTest
