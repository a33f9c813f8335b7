// CTcpConnection: INetworkConnection over Winsock, one per logic-server connection.
// Owner: the factory makes it and ReleaseConnection deletes it, on the creating thread (which
// must pump messages). A worker thread resolves and connects; then the socket notifies the
// callback window (WSAAsyncSelect) and this thread reads, writes and delivers, at most
// CCallbackWindow::kBatch frames per window message, so it never reads more than it delivers.
// Every callback runs on that thread from the callback window, never from inside a call into
// this object. Close or release stops all further callbacks, also when called from inside one.
#pragma once

#include <winsock2.h>

#include <memory>
#include <vector>

#include "hostmodules/network/CallbackWindow.h"
#include "hostmodules/network/Frame.h"
#include "hostmodules/network/SocketWorker.h"
#include "utility/NetworkModule.h"
#include "utility/ScopedSocket.h"

namespace Ombra {
namespace Network {

class CTcpConnection final : public Client::Utility::INetworkConnection {
 public:
  CTcpConnection();
  ~CTcpConnection();
  bool IsValid() const { return m_callbacks.IsValid(); }

  bool Connect(const wchar_t* address, uint16_t port) override;
  void Reserved1() override {}
  void Close() override;
  int GetState() override { return m_state; }
  void Reserved4() override {}
  void Reserved5() override {}
  uint32_t GetHeaderSize() override { return kFrameHeaderSize; }
  void Reserved7() override {}
  bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option,
            uint32_t optionValue, uint32_t headerSize) override;
  void AddEventHandler(Client::Protocol::IBaseProtocolEvent* handler) override;
  void RemoveEventHandler(Client::Protocol::IBaseProtocolEvent* handler) override;
  void RegisterProtocol(Client::Protocol::IProtocol* protocol, const uint16_t* ids,
                        uint32_t count) override;
  void UnregisterProtocol(Client::Protocol::IProtocol* protocol) override;
  void SetSessionId(uint32_t sessionId) override { m_sessionId = sessionId; }
  void Reserved14() override {}
  void SetUserId(uint32_t userId) override { m_userId = userId; }
  void Reserved16() override {}
  void Configure(int) override {}

 private:
  struct Registration {
    Client::Protocol::IProtocol* protocol;
    std::vector<uint16_t> ids;
  };

  void OnWorkerEvent(unsigned generation, WorkerEvent& event);
  void OnConnected(Client::Utility::CScopedSocket socket);
  void OnSocketMessage(WPARAM wParam, LPARAM lParam);
  // Delivers whole frames and reads while the socket has bytes, up to a batch.
  void ReadAndDeliver();
  // Writes what waits; 0 or a Winsock error.
  int Flush();
  // The connection ended: everything is closed, then the handlers hear it.
  void EndWith(int reason, bool connectFailed);
  void CloseSocket();
  void DeliverFrame(const std::vector<uint8_t>& frame);
  bool HasHandler(Client::Protocol::IBaseProtocolEvent* handler) const;
  bool IsRegistered(Client::Protocol::IProtocol* protocol, uint16_t command) const;
  // Calls fn for each handler still registered; false when the connection went away meanwhile.
  template <typename Fn>
  bool ForEachHandler(Fn fn);

  std::vector<Client::Protocol::IBaseProtocolEvent*> m_handlers;
  std::vector<Registration> m_protocols;
  int m_state = Client::Utility::kConnectionIdle;
  unsigned m_generation = 0;  // bumped by Close: events of an earlier attempt are dropped
  uint32_t m_sessionId = 0;
  uint32_t m_userId = 0;
  std::shared_ptr<bool> m_alive;
  bool m_winsockStarted = false;
  std::unique_ptr<CSocketWorker> m_worker;  // destroyed before m_callbacks
  Client::Utility::CScopedSocket m_socket;  // from the connect until the end or Close
  CFrameAssembler m_assembler;
  std::vector<uint8_t> m_readChunk;
  std::vector<uint8_t> m_outbox;  // bytes the socket did not take yet
  size_t m_outboxStart = 0;
  bool m_peerClosed = false;  // FD_CLOSE seen: what is left is read, then the end
  int m_closeReason = 0;
  bool m_readRepeat = false;     // a repeat of the read is asked for
  bool m_socketDrained = false;  // the last read emptied the socket; no FD_READ since
  CCallbackWindow m_callbacks;
};

}  // namespace Network
}  // namespace Ombra
