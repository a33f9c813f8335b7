// CProtocolBase: the common part of every logic-server protocol object. A concrete protocol
// registers its command numbers and their handlers in its constructor; the connection calls
// OnReceive for each packet with one of those numbers, and the handler decodes the body and
// fires the protocol's event interface. The owner attaches the protocol to a connected
// INetworkConnection and detaches it (UnregisterProtocol, then Attach(null)) before it
// releases the connection. UI thread only; the connection and the handlers are not owned.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "room/protocol/Commands.h"
#include "utility/ListenerRegistry.h"
#include "utility/NetworkModule.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Protocol {

template <class TProtocol, class TEvent>
class CProtocolBase : public IProtocol {
 public:
  typedef void (TProtocol::*Handler)(const uint8_t* header, const uint8_t* body,
                                     uint32_t bodyLength);

  CProtocolBase() = default;
  CProtocolBase(const CProtocolBase&) = delete;
  CProtocolBase& operator=(const CProtocolBase&) = delete;

  // Slot 2. Forgets the connection but never unregisters: the owner does that first.
  virtual ~CProtocolBase() { m_connection = nullptr; }

  // Slot 0. Non-null: remember the connection and register this protocol's command
  // numbers with it, in ascending order. Null: forget the connection.
  void Attach(Utility::INetworkConnection* connection) override {
    OMBRA_ASSERT_THREAD(m_thread);
    m_connection = connection;
    if (connection == nullptr) return;
    std::vector<uint16_t> ids;
    ids.reserve(m_commands.size());
    for (const auto& entry : m_commands) ids.push_back(entry.first);
    const uint16_t none = 0;
    connection->RegisterProtocol(this, ids.empty() ? &none : ids.data(),
                                 static_cast<uint32_t>(ids.size()));
  }

  // Slot 1. Dispatches one packet by the command number in the connection's header. A
  // packet without header or body, or with an empty body, reaches no handler.
  void OnReceive(const uint8_t* header, const uint8_t* body, uint32_t bodyLength) override {
    OMBRA_ASSERT_THREAD(m_thread);
    if (header == nullptr || body == nullptr || bodyLength == 0) return;
    const uint16_t command = static_cast<uint16_t>(header[kHeaderCommandOffset] |
                                                   (header[kHeaderCommandOffset + 1] << 8));
    const auto found = m_commands.find(command);
    if (found == m_commands.end() || found->second == nullptr) return;
    try {
      (static_cast<TProtocol*>(this)->*(found->second))(header, body, bodyLength);
    } catch (...) {
      // Nothing may unwind into the network module; a packet that could not be handled
      // (out of memory) is dropped like any other undecodable one.
    }
  }

  void AddEventHandler(TEvent* handler) { m_handlers.Add(handler); }
  void RemoveEventHandler(TEvent* handler) { m_handlers.Remove(handler); }

  Utility::INetworkConnection* GetConnection() const { return m_connection; }

  // The guard of every sender: attached, and the connection says it is connected.
  bool CanSend() const {
    return m_connection != nullptr && m_connection->GetState() == Utility::kConnectionConnected;
  }

 protected:
  // Called by the concrete constructor once per command it receives.
  void RegisterCommand(uint16_t command, Handler handler) { m_commands[command] = handler; }

  Utility::TListenerRegistry<TEvent>& Handlers() { return m_handlers; }

 private:
  Utility::INetworkConnection* m_connection = nullptr;  // not owned; null while detached
  Utility::TListenerRegistry<TEvent> m_handlers;        // not owned
  std::map<uint16_t, Handler> m_commands;               // filled by the constructor only
  Utility::CThreadChecker m_thread;
};

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
