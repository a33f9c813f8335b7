/*
 * Bridges one logic server's connection to a listener. The constructor registers this object with
 * the direct-message and player-info protocols and attaches both to the server's connection.
 * Decoded messages are then forwarded as direct-message reports naming the server. Detach
 * unregisters both protocols, and the destructor runs it too.
 */
#include "room/manager/ServerMessaging.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

using namespace Protocol;

CServerMessaging::CServerMessaging(ILogicServer* server, ILogicServerEvent* listener)
    : m_server(server), m_listener(listener) {
  m_directMessages.AddEventHandler(this);
  m_playerInfo.AddEventHandler(this);
  // With a null server, or a server without a connection, both protocols stay unattached and
  // Detach does nothing.
  m_connection = server != nullptr ? server->GetConnection() : nullptr;
  if (m_connection != nullptr) {
    m_directMessages.Attach(m_connection);
    m_playerInfo.Attach(m_connection);
  }
}

CServerMessaging::~CServerMessaging() {
  Detach();
  m_directMessages.RemoveEventHandler(this);
  m_playerInfo.RemoveEventHandler(this);
}

void CServerMessaging::Detach() {
  if (m_connection == nullptr) return;
  // Clearing m_connection after the loop makes a second Detach, such as the destructor's, return
  // at once.
  Client::Protocol::IProtocol* const protocols[] = {&m_directMessages, &m_playerInfo};
  for (Client::Protocol::IProtocol* protocol : protocols) {
    m_connection->UnregisterProtocol(protocol);
    protocol->Attach(nullptr);
  }
  m_connection = nullptr;
}

void CServerMessaging::OnMessage(uint16_t type, uint32_t, const wchar_t*, const wchar_t* text2) {
  // The UTF-16 form of any type other than 2 is dropped.
  if (type == kDirectMessageType2) m_listener->OnDirectMessageType2(m_server, text2);
}

void CServerMessaging::OnMessageUtf8(uint16_t type, uint32_t value, const wchar_t* text1, const char* text2,
                                     uint16_t zero) {
  m_listener->OnDirectMessage(m_server, type, value, text1, text2, zero);
  // A type other than 1, 3, 4 or 5 gets only the general report above.
  switch (type) {
    case kDirectMessageType1: m_listener->OnDirectMessageType1(m_server, text2, zero); break;
    case kDirectMessageType3: m_listener->OnDirectMessageType3(m_server, value, text1, text2, zero); break;
    case kDirectMessageType4: m_listener->OnDirectMessageType4(m_server, text2, zero); break;
    case kDirectMessageType5: m_listener->OnDirectMessageType5(m_server, text2, zero); break;
    default: break;
  }
}

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
