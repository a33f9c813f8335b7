// The room library's front door as the host sees it: the factory that GetRoomFactory
// returns, the room manager, the host's event interface and the host objects the manager
// listens to. The factory and the manager are static objects of the library; the host never
// destroys them. Rooms handed to the host stay valid until they report themselves closed
// (see GameRoomInterfaces.h for the room's own pointers and when they end).
// Thread: the host's UI thread only. Cross-module interfaces: fixed slot order, reserved
// slots kept in place, no virtual destructor.
#pragma once

#include <cstdint>

#include "room/logicserver/GameRoomInterfaces.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {

class IDisposable {
 public:
  virtual void Dispose() = 0;  // 0
};

class INotifiableDisposable : public IDisposable {};

class IDisposeEvent {
 public:
  virtual void OnDisposed(IDisposable* object) = 0;  // 0
};

class IDisposeEventProducer {
 public:
  virtual void AddDisposeEventHandler(IDisposeEvent* handler, int group) = 0;  // 0
  virtual void RemoveDisposeEventHandler(IDisposeEvent* handler) = 0;          // 1
};

namespace Utility {

class IConnectivitySource;

class IConnectivityEvent {
 public:
  virtual void OnSourceDisposed(IConnectivitySource* source) = 0;  // 0
  virtual void OnConnected() = 0;                                  // 1
  virtual void OnStateChanged() = 0;                               // 2
};

// The host's view of its connection to the hall.
class IConnectivitySource {
 public:
  virtual void AddEventHandler(IConnectivityEvent* handler) = 0;     // 0
  virtual void RemoveEventHandler(IConnectivityEvent* handler) = 0;  // 1
  virtual void Reserved2() = 0;                                      // 2
  virtual bool IsConnected() = 0;                                    // 3
};

}  // namespace Utility

namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::IUserPropertyStore;

// Results of IRoomManager::OpenRoom.
enum OpenRoomResult : int {
  kOpenNoProfile = 1,      // SetUserInfo has not given a profile
  kOpenBadIdentifier = 2,  // server id or room id is -1
  kOpenKindLimit = 3,      // two rooms of this kind are open or requested
  kOpenRoomLimit = 4,      // eight rooms are open or requested
  kOpenNotConnected = 5,   // no connection to the hall, or the server cannot be requested
  kOpenAdmitted = 7,       // admitted (or already requested): the outcome is reported
  kOpenBeingEntered = 8,   // the room is being entered
  kOpenAlreadyOpen = 9,    // the room is entered, or waits for its server
};

// Reasons of IRoomManagerEvent::OnRoomOpenFailed.
enum RoomOpenFailure : int {
  kOpenFailedServer = 0,    // the logic server could not be reached or logged in
  kOpenFailedNotFiled = 2,  // the room object could not be made or filed
};

class IRoomManagerEvent {
 public:
  // The room exists and is being entered; its pointer is valid until it reports itself
  // closed (register an IGameRoomEvent handler with it to hear that).
  virtual void OnRoomOpened(IGameRoom* room) = 0;                           // 0
  virtual void OnRoomOpenFailed(int serverId, int roomId, int reason) = 0;  // 1
  // Direct messages of a logic server; the texts live during the call.
  virtual void OnDirectMessage(int serverId, uint16_t type, uint32_t value, const wchar_t* text1,
                               const char* text2,
                               uint16_t zero) = 0;                                        // 2
  virtual void OnDirectMessageType1(int serverId, const char* text2, uint16_t zero) = 0;  // 3
  virtual void OnDirectMessageType4(int serverId, const char* text2, uint16_t zero) = 0;  // 4
  virtual void OnDirectMessageType5(int serverId, const char* text2, uint16_t zero) = 0;  // 5
  virtual void OnDirectMessageType2(int serverId, const wchar_t* text2) = 0;              // 6
  virtual void OnDirectMessageType3(int serverId, uint32_t value, const wchar_t* text1,
                                    const char* text2,
                                    uint16_t zero) = 0;  // 7
};

class IGameRoomVisitor {
 public:
  virtual bool Visit(IGameRoom* room) = 0;  // 0: false stops the walk
};

class IRoomManager : public INotifiableDisposable {
 public:
  virtual void AddEventHandler(IRoomManagerEvent* handler) = 0;                  // 1
  virtual void RemoveEventHandler(IRoomManagerEvent* handler) = 0;               // 2
  virtual void SetConnectivitySource(Utility::IConnectivitySource* source) = 0;  // 3
  virtual void SetUserInfo(IUserIdentity* identity, intptr_t value, IUserProfile* profile,
                           IUserPropertyStore* store) = 0;    // 4
  virtual void CloseAllRooms() = 0;                           // 5
  virtual int GetRoomCount() = 0;                             // 6
  virtual IGameRoom* FindRoom(int serverId, int roomId) = 0;  // 7
  virtual void VisitRooms(IGameRoomVisitor* visitor) = 0;     // 8
  virtual int OpenRoom(int serverId, int roomId, int kind, const char* roomConfigXml,
                       int loginValue1,
                       int loginValue2) = 0;                      // 9
  virtual void CloseRoom(int serverId, int roomId) = 0;           // 10
  virtual bool RequestLogicServer(int serverId) = 0;              // 11
  virtual void SetPlayerState(uint8_t value, uint32_t data) = 0;  // 12
  virtual bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                uint8_t part) = 0;  // 13
};

}  // namespace Refactoring
}  // namespace Room

class IRoomFactory {
 public:
  virtual void* Reserved() = 0;                                   // 0: null
  virtual Room::Refactoring::IRoomManager* GetRoomManager() = 0;  // 1
};

}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
