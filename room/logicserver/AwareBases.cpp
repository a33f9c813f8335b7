/*
 * Base classes that pass a room's shared objects down to their sub-objects: each setter stores the
 * object, then hands it to every sub through m_subs.ForEachSub. The game and logic-server bases
 * also register themselves as event handlers, and undo that registration when the object changes
 * or the base is destroyed. The logic-server base attaches registered protocols to the server's
 * connection only inside SetLogicServer, so a protocol registered later stays unattached until the
 * next call.
 */
#include "room/logicserver/AwareBases.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

void CRoomDataAwareBase::SetRoomData(IRoomData* roomData) {
  m_roomData = roomData;
  m_subs.ForEachSub([roomData](IRoomDataAware* sub) { sub->SetRoomData(roomData); });
}

void CRoomDataModifierBase::SetModifiableRoomData(IModifiableRoomData* roomData) {
  m_roomData = roomData;
  m_subs.ForEachSub([roomData](IRoomDataModifier* sub) { sub->SetModifiableRoomData(roomData); });
}

CGameAwareBase::~CGameAwareBase() {
  if (m_game != nullptr) m_game->RemoveEventHandler(this);
}

void CGameAwareBase::SetGame(IGame* game) {
  if (game == nullptr) return;
  // Passing the current game again skips the removal but still calls AddEventHandler.
  if (m_game != nullptr && m_game != game) m_game->RemoveEventHandler(this);
  m_game = game;
  game->AddEventHandler(this);
  m_subs.ForEachSub([game](IGameAware* sub) { sub->SetGame(game); });
}

CLogicServerAwareBase::~CLogicServerAwareBase() { ForgetLogicServer(); }

void CLogicServerAwareBase::SetLogicServer(ILogicServer* server) {
  if (m_server != server) ForgetLogicServer();
  m_server = server;
  if (server != nullptr) {
    server->AddEventHandler(this);
    Utility::INetworkConnection* connection = server->GetConnection();
    for (Client::Protocol::IProtocol* protocol : m_protocols) protocol->Attach(connection);
  }
  m_subs.ForEachSub([server](ILogicServerAware* sub) { sub->SetLogicServer(server); });
}

void CLogicServerAwareBase::OnLogicServerClosed(ILogicServer* server, int) {
  if (IsOwnServer(server)) ForgetLogicServer();
}

void CLogicServerAwareBase::RegisterProtocol(Client::Protocol::IProtocol* protocol) {
  if (protocol != nullptr) m_protocols.push_back(protocol);
}

bool CLogicServerAwareBase::IsOwnServer(ILogicServer* server) const {
  // Servers compare by GetId, so a different object with the same id counts as this base's own.
  return server != nullptr && m_server != nullptr && server->GetId() == m_server->GetId();
}

void CLogicServerAwareBase::ForgetLogicServer() {
  ILogicServer* server = m_server;
  // Clearing m_server before the calls below makes a repeated or nested call return at once.
  m_server = nullptr;
  if (server == nullptr) return;
  server->RemoveEventHandler(this);
  Utility::INetworkConnection* connection = server->GetConnection();
  for (Client::Protocol::IProtocol* protocol : m_protocols) {
    if (connection != nullptr) connection->UnregisterProtocol(protocol);
    protocol->Attach(nullptr);
  }
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
