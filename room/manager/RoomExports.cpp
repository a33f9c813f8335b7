// Room.dll's only export, GetRoomFactory, and the library's static objects: the logic-server
// pool, made when the library is loaded (it reads Config\LogicServer.xml then), and the
// factory and room manager, made by the first GetRoomFactory and kept to process exit. Every
// room the manager builds gets the game parts (game, room-data update, game-rule and talk
// processors).
#include <windows.h>

#include "room/logicserver/LogicServerManager.h"
#include "room/manager/RoomManager.h"
#include "room/processors/RoomProcessors.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace {

using Room::Refactoring::CRoomManager;
using Room::Refactoring::IRoomManager;

LogicServer::CLogicServerManager g_pool;

class CRoomFactory final : public IRoomFactory {
 public:
  explicit CRoomFactory(CRoomManager& manager) : m_manager(manager) {}
  void* Reserved() override { return nullptr; }
  IRoomManager* GetRoomManager() override {
    m_manager.SetLogicServerManager(&g_pool);
    return &m_manager;
  }

 private:
  CRoomManager& m_manager;
};

CRoomManager& TheManager() {
  static CRoomManager manager;
  manager.SetRoomPartsMaker(&Room::Refactoring::MakeRoomGameParts);
  return manager;
}

IRoomFactory* TheFactory() {
  static CRoomFactory factory(TheManager());
  return &factory;
}

}  // namespace
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra

extern "C" Ombra::Client::Lobby::IRoomFactory* GetRoomFactory() {
  try {
    return Ombra::Client::Lobby::TheFactory();
  } catch (...) {
    return nullptr;  // out of memory while making the manager; a later call tries again
  }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
