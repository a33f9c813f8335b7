// CLogicServer: one client connection to one logic server. It opens a connection through the
// Network module, walks its candidate ports under a connect and then a login time-out, logs
// in, keeps the connection alive with the heartbeat, relays direct messages, sends the player
// state and profile updates, and reports each outcome once to its ILogicServerEvent handlers. Created and destroyed by the pool (the first handler) on the UI
// thread, which runs the message loop that carries the module's callbacks and the timers.
// Teardown stops the heartbeat and detaches every protocol before the connection is released.
#pragma once

#include <cstdint>
#include <deque>

#include "room/logicserver/DirectMessageProtocol.h"
#include "room/logicserver/LogicServerInterfaces.h"
#include "room/logicserver/LogicServerSettings.h"
#include "room/logicserver/UpdatePlayerInfoProtocol.h"
#include "room/protocol/HeartBeatProtocol.h"
#include "room/protocol/LogicServerLoginProtocol.h"
#include "utility/ConnectionHolder.h"
#include "utility/ListenerRegistry.h"
#include "utility/TimerUser.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

// Timer numbers on the connection's own timer window.
constexpr UINT kConnectTimerId = 33848;
constexpr UINT kLoginTimerId = 33849;
// Window timers may tick up to a clock granule before their time by the tick count, ms.
constexpr uint32_t kTimerSlackMs = 50;

// The connection's state as the pool reads it.
enum LogicServerState : int {
  kServerIdle = 0,
  kServerConnecting = 1,  // connecting or logging in
  kServerLoggedIn = 3,
};

class CLogicServer : public ILogicServer,
                     public Client::Protocol::IBaseProtocolEvent,
                     public Protocol::ILogicServerLoginEvent,
                     public Protocol::IDirectMessageProtocolEvent,
                     public Protocol::IUpdatePlayerInfoProtocolEvent,
                     public Utility::CTimerUser {
 public:
  // Reads the time-outs from Config\LobbyConfig.xml and builds the candidate ports; does not
  // connect. address is borrowed (the pool's server table owns it) and may be null.
  CLogicServer(int serverId, const wchar_t* address, uint16_t port, IUserIdentity* identity,
               IUserProfile* profile, uint32_t loginValue1, IUserPropertyStore* store,
               uint32_t loginValue2);
  // The same with the time-outs given (tests use short ones).
  CLogicServer(int serverId, const wchar_t* address, uint16_t port, IUserIdentity* identity,
               IUserProfile* profile, uint32_t loginValue1, IUserPropertyStore* store,
               uint32_t loginValue2, const LogicServerTimeouts& timeouts);
  ~CLogicServer() override;
  CLogicServer(const CLogicServer&) = delete;
  CLogicServer& operator=(const CLogicServer&) = delete;

  // Starts an attempt on the next candidate port that the module accepts; false when the
  // state is not idle, no candidate is left, or the module makes no connection.
  bool ConnectNext();
  // Ends the attempt or connection under way, silently, and returns to idle.
  void Disconnect();

  int GetState() const { return m_state; }
  const LogicServerTimeouts& GetTimeouts() const { return m_timeouts; }
  uint16_t GetCurrentPort() const { return m_currentPort; }

  // ILogicServer
  void AddEventHandler(ILogicServerEvent* handler) override;
  void RemoveEventHandler(ILogicServerEvent* handler) override;
  int GetId() override { return m_serverId; }
  uint32_t GetSessionId() override { return m_sessionId; }
  Utility::INetworkConnection* GetConnection() override { return m_holder.GetConnection(); }
  // Both send only while logged in; false otherwise, or when the request is not sent.
  bool SetPlayerState(uint8_t value, uint32_t data) override;
  bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part) override;

  // IBaseProtocolEvent
  void OnConnected(Utility::INetworkConnection* connection) override;
  void OnConnectFailed(Utility::INetworkConnection* connection, int reason) override;
  void OnClosed(Utility::INetworkConnection* connection, int reason) override;
  void OnOtherNotice(Utility::INetworkConnection* connection, int kind, int value) override;

  // ILogicServerLoginEvent
  void OnLoginSucceeded(uint32_t sessionValue, uint32_t secondValue) override;
  void OnLoginFailed(uint16_t result, const wchar_t* message) override;

  // IDirectMessageProtocolEvent: every message to OnDirectMessage; type 2 is reported from
  // the UTF-16 form before that, types 1, 3, 4 and 5 after it.
  void OnMessage(uint16_t type, uint32_t value, const wchar_t* text1,
                 const wchar_t* text2) override;
  void OnMessageUtf8(uint16_t type, uint32_t value, const wchar_t* text1, const char* text2,
                     uint16_t zero) override;

  // IUpdatePlayerInfoProtocolEvent: the answers are not acted on.
  void OnPlayerInfoUpdated() override {}
  void OnPlayerInfoUpdateFailed(uint16_t, const wchar_t*) override {}

  // CTimerUser
  void OnTimer(UINT id) override;

 private:
  // Where the attempt stands; timers, answers and module events are acted on only in the
  // phase they belong to, so a late one does nothing.
  enum class Phase { kIdle, kConnecting, kLoggingIn, kLoggedIn, kEnded };

  void EnterPhase(Phase phase);
  // Whether the time-out of the current phase has run out, by the 64-bit tick count.
  bool IsDue(uint32_t timeoutMs) const;
  void KillTimers();
  // Stops the heartbeat and unregisters and detaches every protocol from the connection.
  void DetachProtocols();
  // Removes this object's events from the connection and releases it.
  void ReleaseConnection();
  // After a failed attempt: tries the next port, or reports the failure.
  void ContinueOrFail(int kind, int code);
  bool IsCurrent(Utility::INetworkConnection* connection) {
    return connection != nullptr && connection == m_holder.GetConnection();
  }
  template <typename Method, typename... Args>
  void Fire(Method method, Args... args) {
    m_handlers.Fire(method, static_cast<ILogicServer*>(this), args...);
  }

  Utility::TListenerRegistry<ILogicServerEvent> m_handlers;  // not owned
  Utility::CConnectionHolder m_holder;
  IUserIdentity* m_identity;    // not owned
  IUserProfile* m_profile;      // not owned
  IUserPropertyStore* m_store;  // not owned; may be null
  int m_serverId;
  const wchar_t* m_address;  // the pool's server table owns it
  uint16_t m_currentPort = 0;
  int m_state = kServerIdle;
  Phase m_phase = Phase::kIdle;
  uint64_t m_phaseStart = 0;  // GetTickCount64 when the phase began
  uint32_t m_sessionId = 0xFFFFFFFF;
  LogicServerTimeouts m_timeouts;
  uint32_t m_loginValue1;
  uint32_t m_loginValue2;
  std::deque<uint16_t> m_candidatePorts;  // consumed from the front
  Protocol::CLogicServerLoginProtocol m_loginProtocol;
  Protocol::CHeartBeatProtocol m_heartBeat;
  Protocol::CDirectMessageProtocol m_directMessages;
  Protocol::CUpdatePlayerInfoProtocol m_playerInfo;
};

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
