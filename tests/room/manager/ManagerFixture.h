// The fixture of the room-manager tests: the real Network.dll and Utility.dll beside the
// test's EXE, a logic-server peer on loopback as server 1, a pool that knows it, the room
// manager under test and a host that records what it hears. Everything runs on the test's
// thread, whose messages carry the module's callbacks and the deferred deletes.
#pragma once

#include "tests/room/manager/RoomTestHost.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "room/logicserver/LogicServerManager.h"
#include "room/manager/RoomManager.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace Ombra {
namespace Client {
namespace Testing {

using Peers::LogicServerPeer;
using Peers::PeerFrame;

constexpr int kPeerServer = 1;
constexpr int kUnknownServer = 99;
constexpr uint64_t kWaitMs = 10000;

inline bool PumpUntil(const std::function<bool()>& done, uint64_t timeoutMs = kWaitMs) {
  return TestSupport::PumpUntil(done, static_cast<DWORD>(timeoutMs));
}
using TestSupport::PumpFor;

// The program folder's copy of a module, loaded for the test's lifetime.
inline HMODULE LoadBesideExe(const wchar_t* name) {
  return LoadLibraryW((TestSupport::ExeFolder() + L"\\" + name).c_str());
}

inline size_t CountFrames(const std::vector<PeerFrame>& frames, uint16_t command) {
  size_t count = 0;
  for (const PeerFrame& frame : frames) count += frame.command == command ? 1 : 0;
  return count;
}

class RoomManagerTest : public ::testing::Test {
 protected:
  RoomManagerTest() : utility(LoadBesideExe(L"Utility.dll")) {
    Lobby::LogicServer::ServerEntry entry;
    entry.id = kPeerServer;
    entry.ip = L"127.0.0.1";
    entry.port = peer.Port();
    Lobby::LogicServer::ServerTable table;
    table[kPeerServer] = entry;
    // Not under test here: hang guards, like the waits of the test.
    Lobby::LogicServer::LogicServerTimeouts timeouts;
    timeouts.connectMs = TestSupport::HangGuardMs(5000);
    timeouts.loginMs = TestSupport::HangGuardMs(5000);
    timeouts.heartBeatPeriodMs = 600000;  // no heartbeat inside a test
    pool.reset(new Lobby::LogicServer::CLogicServerManager(table, timeouts));
    manager.reset(new CRoomManager());
    manager->SetLogicServerManager(pool.get());
    manager->AddEventHandler(&host);
    manager->SetUserInfo(&user.identity, 1, &user.profile, &user.store);
    // Every room the host hears of gets the host's room handler.
    host.onOpened = [this](IGameRoom* room) { room->AddEventHandler(&roomEvents, 0); };
  }
  ~RoomManagerTest() override {
    manager->CloseAllRooms();
    PumpFor(50);  // deferred deletes of rooms and connections
    manager.reset();
    pool.reset();
    if (utility != nullptr) FreeLibrary(utility);
  }

  bool WaitForRoomEvent(const std::string& line) {
    return PumpUntil([&] {
      for (const std::string& seen : roomEvents.log) {
        if (seen == line) return true;
      }
      return false;
    });
  }
  bool WaitForHostEvents(size_t count) {
    return PumpUntil([&] { return host.log.size() >= count; });
  }
  bool WaitForPeer() {
    return PumpUntil([&] { return peer.WaitDone(0); });
  }
  int Open(int roomId, int kind = 1, int serverId = kPeerServer) {
    return manager->OpenRoom(serverId, roomId, kind, "<Room/>", -1, 0);
  }

  HMODULE utility;
  HostUser user;
  HostEvents host;
  RoomEvents roomEvents;
  FakeConnectivity source;  // registered by the tests that need it; outlives the manager
  LogicServerPeer peer;
  std::unique_ptr<Lobby::LogicServer::CLogicServerManager> pool;
  std::unique_ptr<CRoomManager> manager;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
