// What the room tests play the host with: the user objects, recorders of the manager's and
// the rooms' events, and the logic server's bodies built byte by byte from the wire layout
// (not from the client's code).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "room/manager/RoomManagerInterfaces.h"
#include "tests/support/HostUser.h"
#include "tests/support/WireRecord.h"

namespace Ombra {
namespace Client {
namespace Testing {

using namespace Lobby::Room::Refactoring;
using Lobby::LogicServer::Protocol::ProfileRecord;
using Lobby::LogicServer::Protocol::PropertyList;
using Lobby::LogicServer::Protocol::PropertyRecord;
using Lobby::LogicServer::Protocol::SendOptions;
using TestSupport::CWire;
using TestSupport::FakeIdentity;
using TestSupport::FakeProfile;
using TestSupport::FakeStore;
using TestSupport::WirePlayer;

// The one user id of every test. The identity, the profile record and the store owner use it, and
// SelfPlayer writes it into the player record the server sends back.
constexpr int kUserId = 1001;

// The host's user: alice, whose profile record names her and whose store finds only her property.
struct HostUser {
  // Copies the identity's id into the profile record and the store owner, so all three name the
  // same user.
  HostUser() {
    profile.record->ProfileUserId = kUserId;
    store.owner = kUserId;
  }
  FakeIdentity identity{kUserId, L"alice"};
  FakeProfile profile;
  FakeStore store;
};

// Holds one handler and a flag the test flips. It never calls the handler, so a test reports a
// reconnect by calling handler->OnConnected itself. RemoveEventHandler clears only a matching
// handler, which lets a test see by a null handler that the manager unregistered.
class FakeConnectivity : public Utility::IConnectivitySource {
 public:
  void AddEventHandler(Utility::IConnectivityEvent* handler) override { this->handler = handler; }
  void RemoveEventHandler(Utility::IConnectivityEvent* handler) override {
    if (this->handler == handler) this->handler = nullptr;
  }
  void Reserved2() override {}
  bool IsConnected() override { return connected; }
  Utility::IConnectivityEvent* handler = nullptr;
  // True by default, so opens pass the hall check until a test clears it.
  bool connected = true;
};

// Records the manager's reports to the host as lines.
class HostEvents : public IRoomManagerEvent {
 public:
  // The room is logged and kept before onOpened runs, so a handler that closes or opens rooms
  // still leaves this line first.
  void OnRoomOpened(IGameRoom* room) override {
    log.push_back("opened " + Key(room->GetServerId(), room->GetRoomId()));
    opened.push_back(room);
    if (onOpened) onOpened(room);
  }
  void OnRoomOpenFailed(int serverId, int roomId, int reason) override {
    log.push_back("open failed " + Key(serverId, roomId) + " reason " + std::to_string(reason));
  }
  // text1 goes through Wide, so a null text1 shows as "(null)"; text2 is appended as given.
  void OnDirectMessage(int serverId, uint16_t type, uint32_t value, const wchar_t* text1,
                       const char* text2, uint16_t zero) override {
    log.push_back("message " + std::to_string(serverId) + " type " + std::to_string(type) +
                  " value " + std::to_string(value) + " text1 " + Wide(text1) + " text2 " + text2 +
                  " zero " + std::to_string(zero));
  }
  void OnDirectMessageType1(int serverId, const char* text2, uint16_t) override {
    log.push_back("type1 " + std::to_string(serverId) + " " + text2);
  }
  void OnDirectMessageType4(int serverId, const char* text2, uint16_t) override {
    log.push_back("type4 " + std::to_string(serverId) + " " + text2);
  }
  void OnDirectMessageType5(int serverId, const char* text2, uint16_t) override {
    log.push_back("type5 " + std::to_string(serverId) + " " + text2);
  }
  void OnDirectMessageType2(int serverId, const wchar_t* text2) override {
    log.push_back("type2 " + std::to_string(serverId) + " " + Wide(text2));
  }
  void OnDirectMessageType3(int serverId, uint32_t value, const wchar_t* text1, const char* text2,
                            uint16_t) override {
    log.push_back("type3 " + std::to_string(serverId) + " " + std::to_string(value) + " " +
                  Wide(text1) + " " + text2);
  }

  static std::string Key(int serverId, int roomId) {
    return std::to_string(serverId) + "/" + std::to_string(roomId);
  }
  // UTF-16 to UTF-8 for the log; "(null)" for null.
  static std::string Wide(const wchar_t* text) {
    if (text == nullptr) return "(null)";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    return out;
  }

  std::vector<std::string> log;
  // Every room reported opened, in order.
  std::vector<IGameRoom*> opened;
  // Called after each opened report. The fixture uses it to attach RoomEvents, and tests replace
  // it to act from inside the callback.
  std::function<void(IGameRoom*)> onOpened;
};

// Records a room's reports as lines.
class RoomEvents : public IGameRoomEvent {
 public:
  // hadBlocks is rewritten at each entry. block1 takes 16 bytes from GetBlock1 whenever data is
  // non-null, whether or not it has blocks.
  void OnRoomEntered(IGameRoom* room, IEnterRoomData* data) override {
    log.push_back("entered " + HostEvents::Key(room->GetServerId(), room->GetRoomId()));
    hadBlocks = data != nullptr && data->HasBlocks();
    if (data != nullptr) std::memcpy(block1, data->GetBlock1(), sizeof(block1));
  }
  void OnRoomEnterFailed(IGameRoom* room, int result, const char* text) override {
    log.push_back("enter failed " + HostEvents::Key(room->GetServerId(), room->GetRoomId()) + " " +
                  std::to_string(result) + " " + text);
  }
  void OnRoomClosed(IGameRoom* room) override {
    log.push_back("closed " + HostEvents::Key(room->GetServerId(), room->GetRoomId()));
  }
  void OnRoomDisconnected(IGameRoom* room) override {
    log.push_back("disconnected " + HostEvents::Key(room->GetServerId(), room->GetRoomId()));
  }
  std::vector<std::string> log;
  bool hadBlocks = false;
  uint8_t block1[16] = {};
};

// Bodies of the logic server, from the wire layout.
inline std::vector<uint8_t> LoginAccepted(uint32_t session) {
  // Result 0, the session, then a U32 0.
  return CWire().U16(0).U32(session).U32(0).bytes;
}
// Result 1 followed by a text; the manager reports the refusal to the host as reason 0.
inline std::vector<uint8_t> LoginRefused() { return CWire().U16(1).Text("no").bytes; }

// 0xFFFFFFFF is the wire value for no table; the reader turns it into table -1 and no seat.
inline WirePlayer SelfPlayer(uint32_t session, uint32_t tableNo = 0xFFFFFFFFu) {
  WirePlayer self;
  self.userId = kUserId;
  self.sessionId = session;
  self.tableNo = tableNo;
  return self;
}

// Result 0, a byte 0, the room, the first and last table numbers, the self record, a U16 0 and the
// flags. Bit 0 of flags appends 32 bytes valued 1 to 32. EnterAccepted(10, 1, 8, ...) gives a room
// of 8 tables.
inline std::vector<uint8_t> EnterAccepted(uint32_t roomId, uint32_t first, uint32_t last,
                                          const WirePlayer& self, uint32_t flags = 0) {
  CWire wire;
  wire.U16(0).U8(0).U32(roomId).U32(first).U32(last).Append(self.Encode()).U16(0).U32(flags);
  if (flags & 1) {
    for (int i = 0; i < 32; ++i) wire.U8(static_cast<uint8_t>(i + 1));
  }
  return wire.bytes;
}

// The result and text come back through OnRoomEnterFailed: (10, 6, "full") is logged as "enter
// failed 1/10 6 full".
inline std::vector<uint8_t> EnterRefused(uint32_t roomId, uint16_t result,
                                         const std::string& text) {
  return CWire().U16(result).U8(0).U32(roomId).Text(text).bytes;
}

// An empty text is written like any other; the manager hands an empty text1 to the host as null.
inline std::vector<uint8_t> DirectMessageBody(uint16_t type, uint32_t value,
                                              const std::string& text1, const std::string& text2) {
  return CWire().U16(type).U32(value).Text(text1).Text(text2).bytes;
}

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
