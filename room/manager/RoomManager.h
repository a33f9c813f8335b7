// CRoomManager: admits or refuses the host's requests to open rooms, queues admitted ones
// per logic server, builds a CGameRoom for each when the pool reports the server logged in,
// keeps every room in exactly one of three collections (entering, entered, waiting for its
// server), reacts to the rooms' own events, asks for servers again when the hall connection
// returns, releases a server when nothing of it is left, deletes closed rooms through the
// deferred-callback service and passes direct messages on to the host.
// One static instance in the room library, made by the first GetRoomFactory; tests make
// their own. Host UI thread only; host calls from inside any of its events are allowed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "room/logicserver/DeferredDelete.h"
#include "room/logicserver/LogicServerManager.h"
#include "room/manager/GameRoom.h"
#include "room/manager/RoomManagerInterfaces.h"
#include "utility/ListenerRegistry.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {

// IDisposable with its dispose handlers.
template <class I>
class TDisposableBase : public I, public IDisposeEventProducer {
 public:
  void Dispose() override {
    m_disposeHandlers.Fire(&IDisposeEvent::OnDisposed, static_cast<IDisposable*>(this));
  }
  void AddDisposeEventHandler(IDisposeEvent* handler, int group) override {
    m_disposeHandlers.Add(handler, group);
  }
  void RemoveDisposeEventHandler(IDisposeEvent* handler) override {
    m_disposeHandlers.Remove(handler);
  }

 private:
  Utility::TListenerRegistry<IDisposeEvent> m_disposeHandlers;
};

namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::CLogicServerManager;
using LogicServer::ILogicServerManagerAware;
using LogicServer::ILogicServerManagerEvent;

constexpr int kMaxRooms = 8;
constexpr int kMaxRoomsOfKind = 2;

class CRoomManager final : public TDisposableBase<IRoomManager>,
                           public IGameRoomEvent,
                           public Utility::IAsyncCallBackEvent,
                           public Utility::IConnectivityEvent,
                           public ILogicServerManagerAware,
                           public ILogicServerManagerEvent {
 public:
  CRoomManager();
  ~CRoomManager();
  CRoomManager(const CRoomManager&) = delete;
  CRoomManager& operator=(const CRoomManager&) = delete;

  // The game components' parts of every room built from now on (null: none).
  void SetRoomPartsMaker(GameRoomPartsMaker maker) { m_partsMaker = maker; }

  // IRoomManager
  void Dispose() override;
  void AddEventHandler(IRoomManagerEvent* handler) override { m_hostHandlers.Add(handler); }
  void RemoveEventHandler(IRoomManagerEvent* handler) override { m_hostHandlers.Remove(handler); }
  void SetConnectivitySource(Utility::IConnectivitySource* source) override;
  void SetUserInfo(IUserIdentity* identity, intptr_t value, IUserProfile* profile,
                   IUserPropertyStore* store) override;
  void CloseAllRooms() override;
  int GetRoomCount() override { return static_cast<int>(m_entered.size()); }
  IGameRoom* FindRoom(int serverId, int roomId) override;
  void VisitRooms(IGameRoomVisitor* visitor) override;
  int OpenRoom(int serverId, int roomId, int kind, const char* roomConfigXml, int loginValue1,
               int loginValue2) override;
  void CloseRoom(int serverId, int roomId) override;
  bool RequestLogicServer(int serverId) override;
  void SetPlayerState(uint8_t value, uint32_t data) override;
  bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part) override;

  // IGameRoomEvent
  void OnRoomEntered(IGameRoom* room, IEnterRoomData* data) override;
  void OnRoomEnterFailed(IGameRoom* room, int result, const char* text) override;
  void OnRoomClosed(IGameRoom* room) override;
  void OnRoomDisconnected(IGameRoom* room) override;

  // IAsyncCallBackEvent: deletes a discarded room.
  void OnAsyncCallBack(int value, void* object) override;

  // IConnectivityEvent
  void OnSourceDisposed(Utility::IConnectivitySource* source) override;
  void OnConnected() override;
  void OnStateChanged() override;

  // ILogicServerManagerAware
  void SetLogicServerManager(CLogicServerManager* pool) override;

  // ILogicServerManagerEvent
  void OnLogicServerReady(int serverId, LogicServer::ILogicServer* server) override;
  void OnLogicServerFailed(int serverId, int kind, int code) override;
  void OnLogicServerClosed(int serverId) override;
  void OnDirectMessage(int serverId, uint16_t type, uint32_t value, const wchar_t* text1,
                       const char* text2, uint16_t zero) override;
  void OnDirectMessageType1(int serverId, const char* text2, uint16_t zero) override;
  void OnDirectMessageType4(int serverId, const char* text2, uint16_t zero) override;
  void OnDirectMessageType5(int serverId, const char* text2, uint16_t zero) override;
  void OnDirectMessageType2(int serverId, const wchar_t* text2) override;
  void OnDirectMessageType3(int serverId, uint32_t value, const wchar_t* text1, const char* text2,
                            uint16_t zero) override;

 private:
  struct RoomRequest {
    int roomId;
    uint16_t kind;
    std::string roomConfigXml;
  };
  typedef std::pair<int, int> RoomKey;  // server id, room id

  static RoomKey KeyOf(IGameRoom* room) { return RoomKey(room->GetServerId(), room->GetRoomId()); }
  CGameRoom* FindFiled(IGameRoom* room) const;
  // Takes the room out of every collection; true when it was in one.
  bool Unfile(IGameRoom* room);
  bool IsEntering(CGameRoom* room) const;
  // Unregisters from the room and has it deleted after the current call (ownership passes
  // from m_rooms to the deferred delete).
  void Discard(CGameRoom* room);
  std::vector<CGameRoom*> AllRooms() const;
  int CountRequests(int serverId, int roomId) const;
  // Rooms of the server in any collection, or requests queued for it.
  bool IsServerInUse(int serverId) const;
  void ReleaseServerIfUnused(int serverId);
  void BuildQueuedRooms(int serverId, LogicServer::ILogicServer* server);
  void ReattachWaitingRooms(int serverId, LogicServer::ILogicServer* server);
  // Reports every request queued for the server as a failed open and drops them.
  void FailQueuedRequests(int serverId, int exceptRoomId);
  bool IsPooled(LogicServer::ILogicServer* server) const;
  // True when the server is new to the manager (it has just logged in); notes it.
  bool IsNewLogin(int serverId, LogicServer::ILogicServer* server);
  // The stored player state to one server.
  void SendPlayerState(LogicServer::ILogicServer* server);

  Utility::TListenerRegistry<IRoomManagerEvent> m_hostHandlers;
  std::multimap<int, RoomRequest> m_requests;  // by server id, in arrival order
  // Every room from its build until Discard hands it to the deferred delete.
  std::vector<std::unique_ptr<CGameRoom>> m_rooms;
  // Each room of m_rooms that is filed is in exactly one of these three.
  std::map<RoomKey, CGameRoom*> m_entering;
  std::map<RoomKey, CGameRoom*> m_entered;
  std::multimap<int, CGameRoom*> m_waiting;  // by server id
  TDeferredDelete<CGameRoom> m_deferred{this};
  IUserIdentity* m_identity = nullptr;  // the host's, as the two below
  intptr_t m_userValue = 0;             // kept, not used
  IUserProfile* m_profile = nullptr;
  Utility::IConnectivitySource* m_source = nullptr;
  bool m_sourceListened = false;  // this object is registered with m_source
  CLogicServerManager* m_pool = nullptr;
  uint8_t m_playerStateValue = 0;
  uint32_t m_playerStateData = 0;
  int m_loginValue1 = -1;
  int m_loginValue2 = 0;
  GameRoomPartsMaker m_partsMaker = nullptr;
  // The server of each id that has had the player state since its login; forgotten when it
  // fails, closes or is released.
  std::map<int, LogicServer::ILogicServer*> m_stateSentTo;
  std::map<int, int> m_building;      // server id -> builds under way (re-entrant host calls)
  std::set<int> m_releaseAfterBuild;  // servers whose last room closed during a build
  int m_poolCallbacks = 0;            // pool callbacks on the stack
  Utility::CThreadChecker m_thread;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
