#include "room/logicserver/LogicServer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

using Utility::INetworkConnection;

namespace {

// The module's callbacks and the timer window call in here; nothing may unwind into them.
// What can throw is allocation while a request is built, and then the attempt is simply
// left to its time-out.
template <typename Work>
void Guarded(Work work) {
  try {
    work();
  } catch (...) {
  }
}

}  // namespace

CLogicServer::CLogicServer(int serverId, const wchar_t* address, uint16_t port,
                           IUserIdentity* identity, IUserProfile* profile, uint32_t loginValue1,
                           IUserPropertyStore* store, uint32_t loginValue2)
    : CLogicServer(serverId, address, port, identity, profile, loginValue1, store, loginValue2,
                   ReadLogicServerTimeouts()) {}

CLogicServer::CLogicServer(int serverId, const wchar_t* address, uint16_t port,
                           IUserIdentity* identity, IUserProfile* profile, uint32_t loginValue1,
                           IUserPropertyStore* store, uint32_t loginValue2,
                           const LogicServerTimeouts& timeouts)
    : m_holder(),
      m_identity(identity),
      m_profile(profile),
      m_store(store),
      m_serverId(serverId),
      m_address(address),
      m_timeouts(timeouts),
      m_loginValue1(loginValue1),
      m_loginValue2(loginValue2) {
  const std::vector<uint16_t> ports = BuildCandidatePorts(port);
  m_candidatePorts.assign(ports.begin(), ports.end());
  m_loginProtocol.AddEventHandler(this);
  m_directMessages.AddEventHandler(this);
  m_playerInfo.AddEventHandler(this);
}

CLogicServer::~CLogicServer() {
  KillTimers();
  DetachProtocols();
  ReleaseConnection();
}

void CLogicServer::AddEventHandler(ILogicServerEvent* handler) { m_handlers.Add(handler); }

void CLogicServer::RemoveEventHandler(ILogicServerEvent* handler) { m_handlers.Remove(handler); }

bool CLogicServer::SetPlayerState(uint8_t value, uint32_t data) {
  // Before the login is accepted the server takes nothing but the login; the room manager
  // sends the state again after every login.
  return m_phase == Phase::kLoggedIn && m_playerInfo.SendPlayerState(value, data);
}

bool CLogicServer::UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                    uint8_t part) {
  return m_phase == Phase::kLoggedIn && m_playerInfo.SendPlayerInfo(profile, store, part);
}

bool CLogicServer::ConnectNext() {
  if (m_state != kServerIdle || m_address == nullptr) return false;
  // A port that the module refuses at once (it takes no port 0, for one) is skipped, so a
  // configured port of 0 still walks on to the fallback ports.
  while (!m_candidatePorts.empty()) {
    m_currentPort = m_candidatePorts.front();
    m_candidatePorts.pop_front();
    if (!m_holder.Create()) return false;
    INetworkConnection* connection = m_holder.GetConnection();
    connection->AddEventHandler(this);
    connection->SetUserId(m_identity != nullptr ? static_cast<uint32_t>(m_identity->GetUserId())
                                                : 0);
    if (connection->Connect(m_address, m_currentPort)) {
      m_state = kServerConnecting;
      EnterPhase(Phase::kConnecting);
      SetTimer(kConnectTimerId, m_timeouts.connectMs);
      return true;
    }
    ReleaseConnection();
  }
  return false;
}

void CLogicServer::Disconnect() {
  KillTimers();
  DetachProtocols();
  ReleaseConnection();
  m_state = kServerIdle;
  m_phase = Phase::kIdle;
}

void CLogicServer::EnterPhase(Phase phase) {
  m_phase = phase;
  m_phaseStart = GetTickCount64();
}

bool CLogicServer::IsDue(uint32_t timeoutMs) const {
  // A timer message left over from an earlier attempt in the same phase comes too early for
  // this one; the timer is still running and ticks again when it is due.
  return GetTickCount64() - m_phaseStart + kTimerSlackMs >= timeoutMs;
}

void CLogicServer::KillTimers() {
  KillTimer(kConnectTimerId);
  KillTimer(kLoginTimerId);
}

void CLogicServer::DetachProtocols() {
  m_heartBeat.Stop();
  Client::Protocol::IProtocol* const protocols[] = {&m_loginProtocol, &m_heartBeat,
                                                    &m_directMessages, &m_playerInfo};
  INetworkConnection* connection = m_holder.GetConnection();
  for (Client::Protocol::IProtocol* protocol : protocols) {
    if (connection != nullptr) connection->UnregisterProtocol(protocol);
    protocol->Attach(nullptr);
  }
}

void CLogicServer::ReleaseConnection() {
  if (INetworkConnection* connection = m_holder.GetConnection())
    connection->RemoveEventHandler(this);
  m_holder.Release();
}

void CLogicServer::ContinueOrFail(int kind, int code) {
  KillTimers();
  Disconnect();
  if (!ConnectNext()) {
    m_phase = Phase::kEnded;
    Fire(&ILogicServerEvent::OnLogicServerFailed, kind, code);
  }
}

void CLogicServer::OnConnected(INetworkConnection* connection) {
  Guarded([&] {
    if (!IsCurrent(connection) || m_phase != Phase::kConnecting) return;
    KillTimers();
    m_loginProtocol.Attach(connection);
    m_directMessages.Attach(connection);
    m_playerInfo.Attach(connection);
    EnterPhase(Phase::kLoggingIn);
    SetTimer(kLoginTimerId, m_timeouts.loginMs);
    // A request that cannot be built or sent is left to the login time-out, like a lost one.
    m_loginProtocol.SendLoginRequest(m_identity, m_profile, m_store, m_loginValue1, m_loginValue2);
  });
}

void CLogicServer::OnConnectFailed(INetworkConnection* connection, int reason) {
  Guarded([&] {
    if (!IsCurrent(connection) || m_phase != Phase::kConnecting) return;
    ContinueOrFail(kFailureConnect, reason);
  });
}

void CLogicServer::OnClosed(INetworkConnection* connection, int reason) {
  Guarded([&] {
    if (!IsCurrent(connection)) return;
    KillTimers();
    DetachProtocols();
    const Phase phase = m_phase;
    // The state stays as it was and the connection stays held until the pool deletes this
    // object; nothing more is tried on this server.
    m_phase = Phase::kEnded;
    if (phase == Phase::kConnecting || phase == Phase::kLoggingIn) {
      Fire(&ILogicServerEvent::OnLogicServerFailed, static_cast<int>(kFailureClosed), reason);
    } else if (phase == Phase::kLoggedIn) {
      Fire(&ILogicServerEvent::OnLogicServerClosed, 0);
    }
  });
}

void CLogicServer::OnOtherNotice(INetworkConnection*, int, int) {}

void CLogicServer::OnTimer(UINT id) {
  Guarded([&] {
    if (id == kConnectTimerId && m_phase == Phase::kConnecting) {
      if (IsDue(m_timeouts.connectMs)) ContinueOrFail(kFailureConnectTimeout, 0);
    } else if (id == kLoginTimerId && m_phase == Phase::kLoggingIn) {
      if (IsDue(m_timeouts.loginMs)) ContinueOrFail(kFailureLoginTimeout, 0);
    } else if (id == kConnectTimerId || id == kLoginTimerId) {
      KillTimer(id);  // a late message of a timer that is over
    }
  });
}

void CLogicServer::OnLoginSucceeded(uint32_t sessionValue, uint32_t) {
  if (m_phase != Phase::kLoggingIn) return;
  KillTimers();
  INetworkConnection* connection = m_holder.GetConnection();
  connection->SetSessionId(sessionValue);
  m_state = kServerLoggedIn;
  EnterPhase(Phase::kLoggedIn);
  m_sessionId = sessionValue;
  m_heartBeat.Attach(connection);
  m_heartBeat.Start(m_timeouts.heartBeatPeriodMs);
  Fire(&ILogicServerEvent::OnLogicServerReady);
}

void CLogicServer::OnLoginFailed(uint16_t result, const wchar_t*) {
  if (m_phase != Phase::kLoggingIn) return;
  KillTimers();
  DetachProtocols();
  ReleaseConnection();
  m_state = kServerIdle;
  m_phase = Phase::kEnded;  // a refused login is not retried on another port
  Fire(&ILogicServerEvent::OnLogicServerFailed, static_cast<int>(kFailureRefused),
       static_cast<int>(result));
}

void CLogicServer::OnMessage(uint16_t type, uint32_t, const wchar_t*, const wchar_t* text2) {
  if (type == Protocol::kDirectMessageType2) Fire(&ILogicServerEvent::OnDirectMessageType2, text2);
}

void CLogicServer::OnMessageUtf8(uint16_t type, uint32_t value, const wchar_t* text1,
                                 const char* text2, uint16_t zero) {
  Fire(&ILogicServerEvent::OnDirectMessage, type, value, text1, text2, zero);
  switch (type) {
    case Protocol::kDirectMessageType1:
      Fire(&ILogicServerEvent::OnDirectMessageType1, text2, zero);
      break;
    case Protocol::kDirectMessageType3:
      Fire(&ILogicServerEvent::OnDirectMessageType3, value, text1, text2, zero);
      break;
    case Protocol::kDirectMessageType4:
      Fire(&ILogicServerEvent::OnDirectMessageType4, text2, zero);
      break;
    case Protocol::kDirectMessageType5:
      Fire(&ILogicServerEvent::OnDirectMessageType5, text2, zero);
      break;
    default:
      break;
  }
}

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
