#include "room/manager/RoomManager.h"

#include <new>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::ILogicServer;

namespace {

constexpr int kNoId = -1;

// Counts a pool callback on the stack while it lives.
class CCallbackScope {
 public:
  explicit CCallbackScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~CCallbackScope() { --m_depth; }
  CCallbackScope(const CCallbackScope&) = delete;
  CCallbackScope& operator=(const CCallbackScope&) = delete;

 private:
  int& m_depth;
};

}  // namespace

CRoomManager::CRoomManager() = default;

// The static manager goes at process exit, when the host and the outside modules may be gone
// already: rooms and connections still held are left alone, as the pool leaves its servers.
CRoomManager::~CRoomManager() {
  if (m_pool != nullptr) m_pool->RemoveListener(this);
  for (std::unique_ptr<CGameRoom>& room : m_rooms) room.release();
}

void CRoomManager::Dispose() {
  CloseAllRooms();
  TDisposableBase<IRoomManager>::Dispose();
}

void CRoomManager::SetConnectivitySource(Utility::IConnectivitySource* source) {
  m_source = source;
  m_sourceListened = source != nullptr;
  if (source != nullptr) source->AddEventHandler(this);
}

void CRoomManager::SetUserInfo(IUserIdentity* identity, intptr_t value, IUserProfile* profile,
                               IUserPropertyStore* store) {
  if (identity == nullptr || value == 0 || profile == nullptr) return;
  m_identity = identity;
  m_userValue = value;
  m_profile = profile;
  if (m_pool != nullptr) m_pool->SetUserInfo(identity, profile, store);
}

std::vector<CGameRoom*> CRoomManager::AllRooms() const {
  std::vector<CGameRoom*> rooms;
  for (const auto& entry : m_entered) rooms.push_back(entry.second);
  for (const auto& entry : m_entering) rooms.push_back(entry.second);
  for (const auto& entry : m_waiting) rooms.push_back(entry.second);
  return rooms;
}

void CRoomManager::CloseAllRooms() {
  OMBRA_ASSERT_THREAD(m_thread);
  if (m_source != nullptr) m_source->RemoveEventHandler(this);
  m_sourceListened = false;
  // Collect first: every close comes back through OnRoomClosed and changes the collections.
  for (CGameRoom* room : AllRooms()) {
    if (FindFiled(room) != nullptr) room->Close();
  }
  // Nothing of a server may outlive the release: requests queued for one are reported as
  // failed opens once the servers are gone, so an OpenRoom from that report starts afresh.
  std::multimap<int, RoomRequest> requests;
  requests.swap(m_requests);
  m_stateSentTo.clear();
  if (m_pool != nullptr) {
    if (m_poolCallbacks == 0) {
      m_pool->ReleaseAll();
    } else {
      // Inside a report of a connection: that connection is on the stack and may only be
      // deleted later, which the pool's release does.
      for (ILogicServer* server : m_pool->GetServers()) m_pool->ReleaseLogicServer(server->GetId());
    }
  }
  for (const auto& request : requests) {
    m_hostHandlers.Fire(&IRoomManagerEvent::OnRoomOpenFailed, request.first, request.second.roomId,
                        static_cast<int>(kOpenFailedServer));
  }
}

IGameRoom* CRoomManager::FindRoom(int serverId, int roomId) {
  const RoomKey key(serverId, roomId);
  const auto entered = m_entered.find(key);
  if (entered != m_entered.end()) return entered->second;
  const auto waiting = m_waiting.equal_range(serverId);
  for (auto it = waiting.first; it != waiting.second; ++it) {
    if (it->second->GetRoomId() == roomId) return it->second;
  }
  const auto entering = m_entering.find(key);
  return entering != m_entering.end() ? entering->second : nullptr;
}

void CRoomManager::VisitRooms(IGameRoomVisitor* visitor) {
  if (visitor == nullptr) return;
  std::vector<std::pair<RoomKey, CGameRoom*>> rooms(m_entered.begin(), m_entered.end());
  for (const auto& entry : rooms) {
    // A room closed by an earlier visit is not visited.
    const auto still = m_entered.find(entry.first);
    if (still == m_entered.end() || still->second != entry.second) continue;
    if (!visitor->Visit(entry.second)) return;
  }
}

int CRoomManager::CountRequests(int serverId, int roomId) const {
  int count = 0;
  const auto range = m_requests.equal_range(serverId);
  for (auto it = range.first; it != range.second; ++it)
    count += it->second.roomId == roomId ? 1 : 0;
  return count;
}

int CRoomManager::OpenRoom(int serverId, int roomId, int kind, const char* roomConfigXml,
                           int loginValue1, int loginValue2) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_loginValue1 = loginValue1;
  m_loginValue2 = loginValue2;
  if (serverId == kNoId || roomId == kNoId) return kOpenBadIdentifier;
  if (m_source != nullptr && !m_source->IsConnected()) return kOpenNotConnected;
  const RoomKey key(serverId, roomId);
  IGameRoom* found = FindRoom(serverId, roomId);
  if (found != nullptr && m_entering.count(key) == 0) return kOpenAlreadyOpen;
  if (found != nullptr) return kOpenBeingEntered;
  if (CountRequests(serverId, roomId) > 0) return kOpenAdmitted;
  if (m_profile == nullptr) return kOpenNoProfile;
  const std::vector<CGameRoom*> rooms = AllRooms();
  if (static_cast<int>(rooms.size() + m_requests.size()) >= kMaxRooms) return kOpenRoomLimit;
  const uint16_t wantedKind = static_cast<uint16_t>(kind);
  int ofKind = 0;
  for (CGameRoom* room : rooms) ofKind += room->GetRoomKind() == wantedKind ? 1 : 0;
  for (const auto& request : m_requests) ofKind += request.second.kind == wantedKind ? 1 : 0;
  if (ofKind >= kMaxRoomsOfKind) return kOpenKindLimit;

  // Rooms opened after CloseAllRooms must hear the hall's connection return again.
  if (m_source != nullptr && !m_sourceListened) {
    m_source->AddEventHandler(this);
    m_sourceListened = true;
  }
  m_requests.emplace(
      serverId, RoomRequest{roomId, wantedKind, roomConfigXml != nullptr ? roomConfigXml : ""});
  if (RequestLogicServer(serverId)) return kOpenAdmitted;
  // Nothing was started: this request is answered here, any other one still queued for the
  // server (left from a released server) is reported failed rather than forgotten.
  FailQueuedRequests(serverId, roomId);
  return kOpenNotConnected;
}

void CRoomManager::FailQueuedRequests(int serverId, int exceptRoomId) {
  std::vector<int> failed;
  const auto range = m_requests.equal_range(serverId);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.roomId != exceptRoomId) failed.push_back(it->second.roomId);
  }
  m_requests.erase(serverId);
  for (int roomId : failed) {
    m_hostHandlers.Fire(&IRoomManagerEvent::OnRoomOpenFailed, serverId, roomId,
                        static_cast<int>(kOpenFailedServer));
  }
}

void CRoomManager::CloseRoom(int serverId, int roomId) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (IGameRoom* room = FindRoom(serverId, roomId)) room->Close();
}

bool CRoomManager::RequestLogicServer(int serverId) {
  if (m_pool == nullptr) return false;
  m_pool->SetLoginValues(static_cast<uint32_t>(m_loginValue1),
                         static_cast<uint32_t>(m_loginValue2));
  return m_pool->RequestLogicServer(serverId, this);
}

void CRoomManager::SetPlayerState(uint8_t value, uint32_t data) {
  m_playerStateValue = value;
  m_playerStateData = data;
  if (m_pool == nullptr) return;
  for (ILogicServer* server : m_pool->GetServers()) SendPlayerState(server);
}

void CRoomManager::SendPlayerState(ILogicServer* server) {
  server->SetPlayerState(m_playerStateValue, m_playerStateData);
}

bool CRoomManager::UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                    uint8_t part) {
  return m_pool != nullptr && m_pool->UpdatePlayerInfo(profile, store, part);
}

CGameRoom* CRoomManager::FindFiled(IGameRoom* room) const {
  if (room == nullptr) return nullptr;
  for (CGameRoom* filed : AllRooms()) {
    if (filed == room) return filed;
  }
  return nullptr;
}

bool CRoomManager::IsEntering(CGameRoom* room) const {
  const auto found = m_entering.find(KeyOf(room));
  return found != m_entering.end() && found->second == room;
}

bool CRoomManager::Unfile(IGameRoom* room) {
  bool filed = false;
  const RoomKey key = KeyOf(room);
  for (std::map<RoomKey, CGameRoom*>* rooms : {&m_entered, &m_entering}) {
    const auto found = rooms->find(key);
    if (found != rooms->end() && found->second == room) {
      rooms->erase(found);
      filed = true;
    }
  }
  for (auto it = m_waiting.begin(); it != m_waiting.end();) {
    if (it->second == room) {
      it = m_waiting.erase(it);
      filed = true;
    } else {
      ++it;
    }
  }
  return filed;
}

void CRoomManager::Discard(CGameRoom* room) {
  room->RemoveEventHandler(this);
  for (auto owned = m_rooms.begin(); owned != m_rooms.end(); ++owned) {
    if (owned->get() == room) {
      std::unique_ptr<CGameRoom> discarded = std::move(*owned);
      m_rooms.erase(owned);
      m_deferred.Delete(std::move(discarded));
      break;
    }
  }
}

bool CRoomManager::IsServerInUse(int serverId) const {
  if (m_requests.count(serverId) != 0) return true;
  for (CGameRoom* room : AllRooms()) {
    if (room->GetServerId() == serverId) return true;
  }
  return false;
}

void CRoomManager::ReleaseServerIfUnused(int serverId) {
  if (m_pool == nullptr) return;
  if (m_building.count(serverId) != 0) {
    // Rooms of this server are being built on the stack: decided when that is over.
    m_releaseAfterBuild.insert(serverId);
    return;
  }
  if (IsServerInUse(serverId)) return;
  m_stateSentTo.erase(serverId);
  m_pool->ReleaseLogicServer(serverId);
}

void CRoomManager::OnRoomEntered(IGameRoom* room, IEnterRoomData*) {
  if (room == nullptr) return;
  const auto found = m_entering.find(KeyOf(room));
  if (found == m_entering.end() || found->second != room) return;
  CGameRoom* entered = found->second;
  m_entering.erase(found);
  // The key cannot be taken while the room was entering; should it be, the room is closed
  // so that its handlers hear of it before it goes.
  if (!m_entered.emplace(KeyOf(room), entered).second) entered->Close();
}

void CRoomManager::OnRoomEnterFailed(IGameRoom* room, int, const char*) { OnRoomClosed(room); }

void CRoomManager::OnRoomClosed(IGameRoom* room) {
  if (room == nullptr) return;
  // Only the manager's own rooms report to it.
  CGameRoom* closed = static_cast<CGameRoom*>(room);
  const int serverId = room->GetServerId();
  Unfile(room);
  Discard(closed);
  ReleaseServerIfUnused(serverId);
}

void CRoomManager::OnRoomDisconnected(IGameRoom* room) {
  if (room == nullptr) return;
  CGameRoom* lost = static_cast<CGameRoom*>(room);
  // Out of every collection first (it may still be entering), then waiting for its server.
  Unfile(room);
  m_waiting.emplace(room->GetServerId(), lost);
  OnStateChanged();
}

void CRoomManager::OnAsyncCallBack(int, void* object) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_deferred.OnCallBack(object);
}

void CRoomManager::OnSourceDisposed(Utility::IConnectivitySource* source) {
  if (source == nullptr || source != m_source) return;
  source->RemoveEventHandler(this);
  m_source = nullptr;
  m_sourceListened = false;
}

void CRoomManager::OnConnected() {
  std::set<int> servers;
  for (const auto& entry : m_waiting) servers.insert(entry.first);
  for (int serverId : servers) RequestLogicServer(serverId);
}

void CRoomManager::OnStateChanged() {
  // Without a source the hall counts as connected, as for OpenRoom.
  if (m_source == nullptr || m_source->IsConnected()) OnConnected();
}

void CRoomManager::SetLogicServerManager(CLogicServerManager* pool) { m_pool = pool; }

void CRoomManager::OnLogicServerReady(int serverId, ILogicServer* server) {
  if (server == nullptr) return;
  CCallbackScope scope(m_poolCallbacks);
  ++m_building[serverId];
  // The pool reports a server ready after its login and again to every later request while
  // it stays logged in; the player state goes out once per login.
  if (IsNewLogin(serverId, server)) SendPlayerState(server);
  BuildQueuedRooms(serverId, server);
  ReattachWaitingRooms(serverId, server);
  if (--m_building[serverId] > 0) return;
  m_building.erase(serverId);
  // The host may have closed what was built while it was told of it.
  if (m_releaseAfterBuild.erase(serverId) != 0) ReleaseServerIfUnused(serverId);
}

void CRoomManager::BuildQueuedRooms(int serverId, ILogicServer* server) {
  // Taken out first: the host may queue (and so build) further rooms from OnRoomOpened.
  std::vector<RoomRequest> requests;
  const auto range = m_requests.equal_range(serverId);
  for (auto it = range.first; it != range.second; ++it) requests.push_back(it->second);
  m_requests.erase(serverId);

  for (const RoomRequest& request : requests) {
    const RoomKey key(serverId, request.roomId);
    CGameRoom* room = nullptr;
    if (FindRoom(serverId, request.roomId) == nullptr) {
      try {
        std::unique_ptr<CGameRoom> made(new CGameRoom(serverId, request.roomId, request.kind,
                                                      m_identity, m_profile,
                                                      request.roomConfigXml.c_str(), m_partsMaker));
        m_rooms.push_back(std::move(made));
        room = m_rooms.back().get();
      } catch (...) {
        room = nullptr;  // out of memory: reported as a room that could not be filed
      }
    }
    if (room == nullptr) {
      m_hostHandlers.Fire(&IRoomManagerEvent::OnRoomOpenFailed, serverId, request.roomId,
                          static_cast<int>(kOpenFailedNotFiled));
      continue;
    }
    m_entering[key] = room;
    // Registered before the host hears of it, so a close from inside OnRoomOpened reaches
    // the manager and the room is not attached afterwards.
    room->AddEventHandler(this, 0);
    m_hostHandlers.Fire(&IRoomManagerEvent::OnRoomOpened, static_cast<IGameRoom*>(room));
    if (!IsEntering(room)) continue;
    if (!IsPooled(server) || !room->AttachLogicServer(server)) room->Close();
  }
}

void CRoomManager::ReattachWaitingRooms(int serverId, ILogicServer* server) {
  std::vector<CGameRoom*> rooms;
  const auto range = m_waiting.equal_range(serverId);
  for (auto it = range.first; it != range.second; ++it) rooms.push_back(it->second);
  m_waiting.erase(serverId);

  for (CGameRoom* room : rooms) {
    // A room that cannot be attached is closed, so its handlers hear of it before it goes.
    if (!m_entering.emplace(KeyOf(room), room).second || m_entered.count(KeyOf(room)) != 0) {
      if (IsEntering(room)) m_entering.erase(KeyOf(room));
      room->Close();
      continue;
    }
    if (!IsPooled(server) || !room->AttachLogicServer(server)) room->Close();
  }
}

void CRoomManager::OnLogicServerFailed(int serverId, int, int) {
  CCallbackScope scope(m_poolCallbacks);
  m_stateSentTo.erase(serverId);
  FailQueuedRequests(serverId, kNoId);
}

void CRoomManager::OnLogicServerClosed(int serverId) {
  CCallbackScope scope(m_poolCallbacks);
  m_stateSentTo.erase(serverId);
}

bool CRoomManager::IsPooled(ILogicServer* server) const {
  if (m_pool == nullptr) return false;
  for (ILogicServer* pooled : m_pool->GetServers()) {
    if (pooled == server) return true;
  }
  return false;
}

bool CRoomManager::IsNewLogin(int serverId, ILogicServer* server) {
  const auto found = m_stateSentTo.find(serverId);
  if (found != m_stateSentTo.end() && found->second == server) return false;
  m_stateSentTo[serverId] = server;
  return true;
}

void CRoomManager::OnDirectMessage(int serverId, uint16_t type, uint32_t value,
                                   const wchar_t* text1, const char* text2, uint16_t zero) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessage, serverId, type, value, text1, text2,
                      zero);
}

void CRoomManager::OnDirectMessageType1(int serverId, const char* text2, uint16_t zero) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessageType1, serverId, text2, zero);
}

void CRoomManager::OnDirectMessageType4(int serverId, const char* text2, uint16_t zero) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessageType4, serverId, text2, zero);
}

void CRoomManager::OnDirectMessageType5(int serverId, const char* text2, uint16_t zero) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessageType5, serverId, text2, zero);
}

void CRoomManager::OnDirectMessageType2(int serverId, const wchar_t* text2) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessageType2, serverId, text2);
}

void CRoomManager::OnDirectMessageType3(int serverId, uint32_t value, const wchar_t* text1,
                                        const char* text2, uint16_t zero) {
  CCallbackScope scope(m_poolCallbacks);
  m_hostHandlers.Fire(&IRoomManagerEvent::OnDirectMessageType3, serverId, value, text1, text2,
                      zero);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
