// ILogicServer and ILogicServerEvent: one logged-in (or logging-in) connection to a logic
// server as the pool, the room manager and the room processors see it, and the events it
// reports. The pool owns every connection; users borrow them and register their handlers,
// which they remove before they go. UI thread only.
#pragma once

#include <cstdint>

#include "room/model/UserObjects.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

using Protocol::IUserIdentity;
using Protocol::IUserProfile;
using Protocol::IUserPropertyStore;

class ILogicServerEvent;

class ILogicServer {
 public:
  virtual void AddEventHandler(ILogicServerEvent* handler) = 0;     // 0
  virtual void RemoveEventHandler(ILogicServerEvent* handler) = 0;  // 1
  virtual int GetId() = 0;                                          // 2: the server id
  virtual uint32_t GetSessionId() = 0;                              // 3: 0xFFFFFFFF before login
  virtual Utility::INetworkConnection* GetConnection() = 0;         // 4: null when none is held
  virtual bool SetPlayerState(uint8_t value, uint32_t data) = 0;    // 5
  virtual bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                uint8_t part) = 0;  // 6
};

// How an attempt ended without a login (OnLogicServerFailed).
enum LogicServerFailure : int {
  kFailureConnect = 0,         // connecting failed on the last port; code: the module's reason
  kFailureClosed = 1,          // closed before the login was accepted; code: the module's reason
  kFailureRefused = 2,         // the server refused the login; code: the answer's result
  kFailureConnectTimeout = 3,  // no connection in time on the last port; code 0
  kFailureLoginTimeout = 4,    // no login answer in time on the last port; code 0
};

class ILogicServerEvent {
 public:
  virtual void OnLogicServerReady(ILogicServer* server) = 0;                       // 0
  virtual void OnLogicServerFailed(ILogicServer* server, int kind, int code) = 0;  // 1
  virtual void OnLogicServerClosed(ILogicServer* server, int code) = 0;            // 2: code 0
  virtual void OnDirectMessage(ILogicServer* server, uint16_t type, uint32_t value,
                               const wchar_t* text1, const char* text2, uint16_t zero) = 0;  // 3
  virtual void OnDirectMessageType1(ILogicServer* server, const char* text2,
                                    uint16_t zero) = 0;  // 4
  virtual void OnDirectMessageType4(ILogicServer* server, const char* text2,
                                    uint16_t zero) = 0;                               // 5
  virtual void OnDirectMessageType2(ILogicServer* server, const wchar_t* text2) = 0;  // 6
  virtual void OnDirectMessageType3(ILogicServer* server, uint32_t value, const wchar_t* text1,
                                    const char* text2, uint16_t zero) = 0;  // 7
  virtual void OnDirectMessageType5(ILogicServer* server, const char* text2,
                                    uint16_t zero) = 0;  // 8
};

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
