/*
 * Pools logic-server connections by server id. RequestLogicServer builds a CLogicServer from the
 * server table on first demand, registers the pool as its handler, and keeps it in m_servers once
 * ConnectNext has started. Each connection's reports come back through the ILogicServerEvent
 * methods, which forward them to every registered listener keyed by server id. A failure, a close
 * or ReleaseLogicServer takes the connection out of the map through Drop and hands it to
 * m_deferred for a later delete; ReleaseAll deletes every connection at once instead.
 */
#include "room/logicserver/LogicServerManager.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

namespace {
constexpr int kNoServer = -1;
}  // namespace

// Delegates with the table read from the configuration file; m_hasTimeouts stays false, so each
// new connection reads its own time-outs.
CLogicServerManager::CLogicServerManager() : CLogicServerManager(ReadServerTable()) {}

CLogicServerManager::CLogicServerManager(const ServerTable& table) : m_table(table) {}

// Only this form sets m_hasTimeouts, which makes RequestLogicServer pass m_timeouts to every
// connection it creates.
CLogicServerManager::CLogicServerManager(const ServerTable& table,
                                         const LogicServerTimeouts& timeouts)
    : CLogicServerManager(table) {
  m_hasTimeouts = true;
  m_timeouts = timeouts;
}

CLogicServerManager::~CLogicServerManager() {
  // A server left in the pool keeps running until the process ends; it must not report to
  // a pool that is gone.
  for (auto& pooled : m_servers) {
    pooled.second->RemoveEventHandler(this);
    pooled.second.release();  // left to the end of the process
  }
}

bool CLogicServerManager::RequestLogicServer(int serverId, ILogicServerManagerEvent* listener) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (serverId == kNoServer || listener == nullptr) return false;
  // The listener is added before the pool or the table is consulted, so a pooled server that is
  // still connecting reports to it later through the OnLogicServerReady forward.
  m_listeners.Add(listener);
  const auto pooled = m_servers.find(serverId);
  if (pooled != m_servers.end()) {
    // Only an already logged-in server is reported on the spot, and to this listener alone.
    if (pooled->second->GetState() == kServerLoggedIn)
      listener->OnLogicServerReady(serverId, pooled->second.get());
    return true;
  }
  const auto entry = m_table.find(serverId);
  if (entry == m_table.end()) return false;
  const ServerEntry& server = entry->second;
  // A table entry with an empty IP, which a table given directly can hold, becomes a null address.
  const wchar_t* address = server.ip.empty() ? nullptr : server.ip.c_str();
  std::unique_ptr<CLogicServer> connection(
      m_hasTimeouts ? new CLogicServer(server.id, address, server.port, m_identity, m_profile,
                                       m_loginValue1, m_store, m_loginValue2, m_timeouts)
                    : new CLogicServer(server.id, address, server.port, m_identity, m_profile,
                                       m_loginValue1, m_store, m_loginValue2));
  connection->AddEventHandler(this);
  // On false the unique_ptr deletes the new connection here, so it never enters the map.
  if (!connection->ConnectNext()) return false;
  m_servers[serverId] = std::move(connection);
  return true;
}

void CLogicServerManager::ReleaseLogicServer(int serverId) {
  OMBRA_ASSERT_THREAD(m_thread);
  const auto pooled = m_servers.find(serverId);
  if (pooled == m_servers.end()) return;
  CLogicServer* server = pooled->second.get();
  server->Disconnect();
  // Disconnect reports nothing, so the pool calls its own close handler: that drops the server
  // from the map, tells every listener it closed and defers the delete.
  OnLogicServerClosed(server, 0);
}

void CLogicServerManager::ReleaseAll() {
  OMBRA_ASSERT_THREAD(m_thread);
  std::map<int, std::unique_ptr<CLogicServer>> servers;
  // Emptying m_servers first leaves the pool empty while the servers are torn down; each handler
  // is removed before Disconnect, and reset deletes each server at once rather than through
  // m_deferred.
  servers.swap(m_servers);
  for (auto& pooled : servers) {
    pooled.second->RemoveEventHandler(this);
    pooled.second->Disconnect();
    pooled.second.reset();
  }
}

void CLogicServerManager::SetUserInfo(IUserIdentity* identity, IUserProfile* profile,
                                      IUserPropertyStore* store) {
  m_identity = identity;
  m_profile = profile;
  m_store = store;
}

void CLogicServerManager::SetLoginValues(uint32_t loginValue1, uint32_t loginValue2) {
  m_loginValue1 = loginValue1;
  m_loginValue2 = loginValue2;
}

std::vector<ILogicServer*> CLogicServerManager::GetServers() const {
  std::vector<ILogicServer*> servers;
  // std::map iterates in ascending key order, which gives the id order.
  for (const auto& pooled : m_servers) servers.push_back(pooled.second.get());
  return servers;
}

bool CLogicServerManager::UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                           uint8_t part) {
  // Every logged-in server keeps its own copy of the player. The module reports nothing from
  // inside a send, so the pool cannot change during the walk.
  bool sent = false;
  for (const auto& pooled : m_servers) {
    if (pooled.second->GetState() == kServerLoggedIn)
      sent = pooled.second->UpdatePlayerInfo(profile, store, part) || sent;
  }
  return sent;
}

int CLogicServerManager::IdOf(ILogicServer* server) const {
  // Matched by pointer, not by GetId, so a report from an object no longer in the map cannot
  // remove another connection pooled under the same id.
  for (const auto& pooled : m_servers) {
    if (pooled.second.get() == server) return pooled.first;
  }
  return kNoServer;
}

std::unique_ptr<CLogicServer> CLogicServerManager::Drop(ILogicServer* server) {
  // The handler is removed even when the server is not pooled, so it stops reporting to the pool
  // either way.
  server->RemoveEventHandler(this);
  const auto pooled = m_servers.find(IdOf(server));
  if (pooled == m_servers.end()) return nullptr;
  std::unique_ptr<CLogicServer> dropped = std::move(pooled->second);
  m_servers.erase(pooled);
  return dropped;
}

void CLogicServerManager::OnLogicServerReady(ILogicServer* server) {
  if (server == nullptr || server->GetId() == kNoServer) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnLogicServerReady, server->GetId(), server);
}

void CLogicServerManager::OnLogicServerFailed(ILogicServer* server, int kind, int code) {
  if (server == nullptr) return;
  // Dropping before firing means a listener that requests the same id from inside the callback
  // gets a new connection; dropped keeps the old object alive, so server->GetId() below still
  // reads it.
  std::unique_ptr<CLogicServer> dropped = Drop(server);
  m_listeners.Fire(&ILogicServerManagerEvent::OnLogicServerFailed, server->GetId(), kind, code);
  m_deferred.Delete(std::move(dropped));
}

void CLogicServerManager::OnLogicServerClosed(ILogicServer* server, int) {
  if (server == nullptr) return;
  std::unique_ptr<CLogicServer> dropped = Drop(server);
  m_listeners.Fire(&ILogicServerManagerEvent::OnLogicServerClosed, server->GetId());
  m_deferred.Delete(std::move(dropped));
}

void CLogicServerManager::OnDirectMessage(ILogicServer* server, uint16_t type, uint32_t value,
                                          const wchar_t* text1, const char* text2, uint16_t zero) {
  // Each direct-message forward only swaps the server pointer for its id.
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessage, server->GetId(), type, value, text1,
                   text2, zero);
}

void CLogicServerManager::OnDirectMessageType1(ILogicServer* server, const char* text2,
                                               uint16_t zero) {
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessageType1, server->GetId(), text2, zero);
}

void CLogicServerManager::OnDirectMessageType4(ILogicServer* server, const char* text2,
                                               uint16_t zero) {
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessageType4, server->GetId(), text2, zero);
}

void CLogicServerManager::OnDirectMessageType2(ILogicServer* server, const wchar_t* text2) {
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessageType2, server->GetId(), text2);
}

void CLogicServerManager::OnDirectMessageType3(ILogicServer* server, uint32_t value,
                                               const wchar_t* text1, const char* text2,
                                               uint16_t zero) {
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessageType3, server->GetId(), value, text1,
                   text2, zero);
}

void CLogicServerManager::OnDirectMessageType5(ILogicServer* server, const char* text2,
                                               uint16_t zero) {
  if (server == nullptr) return;
  m_listeners.Fire(&ILogicServerManagerEvent::OnDirectMessageType5, server->GetId(), text2, zero);
}

void CLogicServerManager::OnAsyncCallBack(int, void* object) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_deferred.OnCallBack(object);
}

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
