// CLogicServerManager: the pool of logic-server connections. It holds at most one CLogicServer
// per server id, created on first demand with the address of the server table and shared by
// every room on that server, and turns their reports into ILogicServerManagerEvent reports
// keyed by server id. A connection that failed, closed or was released leaves the map at once
// and is deleted through the deferred-callback service after the reporting call has returned.
// One static instance in the room library; UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "room/logicserver/DeferredDelete.h"
#include "room/logicserver/LogicServer.h"
#include "room/logicserver/LogicServerInterfaces.h"
#include "room/logicserver/LogicServerSettings.h"
#include "utility/ListenerRegistry.h"
#include "utility/ThreadChecker.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

class ILogicServerManager {
 public:
  // 0: through every logged-in server, in id order; true when at least one sent it, false
  // when none is logged in.
  virtual bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part) = 0;
};

// Reports of the pool, implemented by the room manager; the first argument is the server id.
class ILogicServerManagerEvent {
 public:
  virtual void OnLogicServerReady(int serverId, ILogicServer* server) = 0;  // 0
  virtual void OnLogicServerFailed(int serverId, int kind, int code) = 0;   // 1
  virtual void OnLogicServerClosed(int serverId) = 0;                       // 2
  virtual void OnDirectMessage(int serverId, uint16_t type, uint32_t value, const wchar_t* text1,
                               const char* text2, uint16_t zero) = 0;                     // 3
  virtual void OnDirectMessageType1(int serverId, const char* text2, uint16_t zero) = 0;  // 4
  virtual void OnDirectMessageType4(int serverId, const char* text2, uint16_t zero) = 0;  // 5
  virtual void OnDirectMessageType5(int serverId, const char* text2, uint16_t zero) = 0;  // 6
  virtual void OnDirectMessageType2(int serverId, const wchar_t* text2) = 0;              // 7
  virtual void OnDirectMessageType3(int serverId, uint32_t value, const wchar_t* text1,
                                    const char* text2,
                                    uint16_t zero) = 0;  // 8
};

class CLogicServerManager;

class ILogicServerManagerAware {
 public:
  virtual void SetLogicServerManager(CLogicServerManager* manager) = 0;  // 0
};

class CLogicServerManager : public ILogicServerManager,
                            public ILogicServerEvent,
                            public Utility::IAsyncCallBackEvent {
 public:
  // Reads the server table from Config\LogicServer.xml.
  CLogicServerManager();
  // With a server table given, and optionally the time-outs of new connections (tests);
  // without them each connection reads Config\LobbyConfig.xml.
  explicit CLogicServerManager(const ServerTable& table);
  CLogicServerManager(const ServerTable& table, const LogicServerTimeouts& timeouts);
  // Servers still pooled are not destroyed here (at unload their Network module may be gone
  // already); they only stop reporting to the pool.
  ~CLogicServerManager();
  CLogicServerManager(const CLogicServerManager&) = delete;
  CLogicServerManager& operator=(const CLogicServerManager&) = delete;

  // True when the outcome will be (or has just been) reported to the listener.
  bool RequestLogicServer(int serverId, ILogicServerManagerEvent* listener);
  // Ends that server's connection and reports it closed to the pool's listeners.
  void ReleaseLogicServer(int serverId);
  // Ends and destroys every pooled connection at once, silently. Not from inside a callback
  // of one of them.
  void ReleaseAll();
  void SetUserInfo(IUserIdentity* identity, IUserProfile* profile, IUserPropertyStore* store);
  void SetLoginValues(uint32_t loginValue1, uint32_t loginValue2);
  // The pooled servers in ascending id order.
  std::vector<ILogicServer*> GetServers() const;
  const ServerTable& GetServerTable() const { return m_table; }
  void RemoveListener(ILogicServerManagerEvent* listener) { m_listeners.Remove(listener); }

  // ILogicServerManager
  bool UpdatePlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part) override;

  // ILogicServerEvent
  void OnLogicServerReady(ILogicServer* server) override;
  void OnLogicServerFailed(ILogicServer* server, int kind, int code) override;
  void OnLogicServerClosed(ILogicServer* server, int code) override;
  void OnDirectMessage(ILogicServer* server, uint16_t type, uint32_t value, const wchar_t* text1,
                       const char* text2, uint16_t zero) override;
  void OnDirectMessageType1(ILogicServer* server, const char* text2, uint16_t zero) override;
  void OnDirectMessageType4(ILogicServer* server, const char* text2, uint16_t zero) override;
  void OnDirectMessageType2(ILogicServer* server, const wchar_t* text2) override;
  void OnDirectMessageType3(ILogicServer* server, uint32_t value, const wchar_t* text1,
                            const char* text2, uint16_t zero) override;
  void OnDirectMessageType5(ILogicServer* server, const char* text2, uint16_t zero) override;

  // IAsyncCallBackEvent: deletes a dropped connection.
  void OnAsyncCallBack(int value, void* object) override;

 private:
  // Takes a failed, closed or released server out of the map and hands it back to the
  // caller for the deferred delete; null when it is not pooled.
  std::unique_ptr<CLogicServer> Drop(ILogicServer* server);
  int IdOf(ILogicServer* server) const;

  std::map<int, std::unique_ptr<CLogicServer>> m_servers;
  Utility::TListenerRegistry<ILogicServerManagerEvent> m_listeners;  // not owned
  TDeferredDelete<CLogicServer> m_deferred{this};
  ServerTable m_table;
  bool m_hasTimeouts = false;
  LogicServerTimeouts m_timeouts;
  IUserIdentity* m_identity = nullptr;  // not owned, nor the two below
  IUserProfile* m_profile = nullptr;
  IUserPropertyStore* m_store = nullptr;
  uint32_t m_loginValue1 = 0xFFFFFFFF;
  uint32_t m_loginValue2 = 0;
  Utility::CThreadChecker m_thread;
};

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
