// Shared pieces of the room-model tests: a host identity and records made in memory.
#pragma once

#include <cwchar>

#include "room/model/PlayerRecord.h"
#include "room/protocol/UserObjects.h"

namespace RoomModelTest {

using Ombra::Client::Lobby::Room::Refactoring::PlayerRecord;

// Identity with a chosen user id and the fixed name "self"; it returns login value 0 and no send
// options.
class CFakeIdentity : public Ombra::Client::Lobby::LogicServer::Protocol::IUserIdentity {
public:
    explicit CFakeIdentity(int userId) : userId_(userId) {}
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    const wchar_t* GetUserName() override { return L"self"; }
    int GetUserId() override { return userId_; }
    uint32_t GetLoginValue() override { return 0; }
    const Ombra::Client::Lobby::LogicServer::Protocol::SendOptions* GetSendOptions() override { return nullptr; }

private:
    int userId_;
};

// A decoded record as the reader leaves it.
inline PlayerRecord MakeRecord(int sessionId, int userId, int tableNo = -1, uint8_t seat = 255, uint8_t status = 0) {
    // Starts from a zero-initialised record and fills it as the reader leaves it. Size is set to
    // the struct size, Name becomes "player<sessionId>" (swprintf writes at most 63 characters
    // including the terminator) and is copied to NickName, and SeatValue is -1.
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
