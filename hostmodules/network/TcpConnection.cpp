#include "hostmodules/network/TcpConnection.h"

#include <algorithm>
#include <new>

namespace Ombra {
namespace Network {

using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::kConnectionConnected;
using Client::Utility::kConnectionConnecting;
using Client::Utility::kConnectionIdle;

namespace {

// Bytes Send may leave queued behind a slow server before it refuses more.
constexpr size_t kMaxOutbox = 16 * 1024 * 1024;
constexpr size_t kKeptOutboxCapacity = 64 * 1024;
constexpr int kReadChunk = 64 * 1024;
// The event of the read this connection asks for again itself (no FD_ bit).
constexpr int kRepeatedRead = 0x4000;

}  // namespace

CTcpConnection::CTcpConnection() : m_alive(std::make_shared<bool>(true)) {
  WSADATA data;
  m_winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  m_callbacks.SetSocketHandler(
      [this](WPARAM wParam, LPARAM lParam) { OnSocketMessage(wParam, lParam); });
}

CTcpConnection::~CTcpConnection() {
  *m_alive = false;
  m_worker.reset();
  CloseSocket();
  if (m_winsockStarted) WSACleanup();
}

void CTcpConnection::CloseSocket() {
  if (m_socket) {
    m_socket.Close();  // also ends its notifications
    m_callbacks.DropSocketMessages();
  }
  m_assembler = CFrameAssembler();
  m_outbox.clear();
  m_outboxStart = 0;
  m_peerClosed = false;
  m_closeReason = 0;
  m_readRepeat = false;
  m_socketDrained = false;
}

bool CTcpConnection::Connect(const wchar_t* address, uint16_t port) {
  if (m_state != kConnectionIdle || !address || !*address || port == 0) return false;
  const unsigned generation = ++m_generation;
  m_worker.reset(new CSocketWorker(address, port, [this, generation](WorkerEvent&& event) {
    auto shared = std::make_shared<WorkerEvent>(std::move(event));
    m_callbacks.Post([this, generation, shared] { OnWorkerEvent(generation, *shared); });
  }));
  if (!m_worker->Start()) {
    m_worker.reset();
    return false;
  }
  m_state = kConnectionConnecting;
  return true;
}

void CTcpConnection::Close() {
  ++m_generation;
  m_worker.reset();
  CloseSocket();
  m_state = kConnectionIdle;
}

bool CTcpConnection::Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength,
                          uint8_t option, uint32_t optionValue, uint32_t headerSize) {
  if (m_state != kConnectionConnected || !m_socket) return false;
  if (bodyLength > kMaxFrameLength - kFrameHeaderSize) return false;
  if (bodyLength > 0 && !buffer) return false;
  const size_t frameSize = kFrameHeaderSize + bodyLength;
  if (m_outbox.size() - m_outboxStart + frameSize > kMaxOutbox) return false;
  // The frame is written where it waits: an empty outbox keeps its memory between frames.
  const size_t at = m_outbox.size();
  m_outbox.resize(at + frameSize);
  FrameFields fields;
  fields.command = command;
  fields.option = option;
  fields.optionValue = optionValue;
  fields.sessionId = m_sessionId;
  fields.userId = m_userId;
  WriteFrameHeader(m_outbox.data() + at, fields, bodyLength);
  if (bodyLength > 0)
    std::copy(buffer + headerSize, buffer + headerSize + bodyLength,
              m_outbox.begin() + static_cast<std::ptrdiff_t>(at + kFrameHeaderSize));
  // Written at once; what the socket does not take goes out on FD_WRITE.
  const int error = Flush();
  if (error == 0) return true;
  // A broken connection is reported as closed, from the window, not from inside Send.
  const unsigned generation = m_generation;
  m_callbacks.Post([this, generation, error] {
    if (generation == m_generation && m_state == kConnectionConnected) EndWith(error, false);
  });
  return false;
}

int CTcpConnection::Flush() {
  while (m_outboxStart < m_outbox.size()) {
    const size_t left = m_outbox.size() - m_outboxStart;
    const int chunk = left > 0x100000 ? 0x100000 : static_cast<int>(left);
    const int sent = send(m_socket.Get(),
                          reinterpret_cast<const char*>(m_outbox.data() + m_outboxStart), chunk, 0);
    if (sent == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      return error == WSAEWOULDBLOCK ? 0 : error;
    }
    m_outboxStart += static_cast<size_t>(sent);
  }
  m_outbox.clear();
  m_outboxStart = 0;
  // Memory that a burst of large frames needed goes back; small frames keep theirs.
  if (m_outbox.capacity() > kKeptOutboxCapacity) std::vector<uint8_t>().swap(m_outbox);
  return 0;
}

void CTcpConnection::AddEventHandler(IBaseProtocolEvent* handler) {
  if (handler && !HasHandler(handler)) m_handlers.push_back(handler);
}

void CTcpConnection::RemoveEventHandler(IBaseProtocolEvent* handler) {
  m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

void CTcpConnection::RegisterProtocol(IProtocol* protocol, const uint16_t* ids, uint32_t count) {
  if (!protocol) return;
  auto it = std::find_if(m_protocols.begin(), m_protocols.end(),
                         [protocol](const Registration& r) { return r.protocol == protocol; });
  if (it == m_protocols.end()) {
    m_protocols.push_back(Registration{protocol, {}});
    it = m_protocols.end() - 1;
  }
  for (uint32_t i = 0; ids && i < count; ++i) {
    if (std::find(it->ids.begin(), it->ids.end(), ids[i]) == it->ids.end())
      it->ids.push_back(ids[i]);
  }
}

void CTcpConnection::UnregisterProtocol(IProtocol* protocol) {
  m_protocols.erase(
      std::remove_if(m_protocols.begin(), m_protocols.end(),
                     [protocol](const Registration& r) { return r.protocol == protocol; }),
      m_protocols.end());
}

bool CTcpConnection::HasHandler(IBaseProtocolEvent* handler) const {
  return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
}

bool CTcpConnection::IsRegistered(IProtocol* protocol, uint16_t command) const {
  for (const Registration& r : m_protocols) {
    if (r.protocol == protocol)
      return std::find(r.ids.begin(), r.ids.end(), command) != r.ids.end();
  }
  return false;
}

template <typename Fn>
bool CTcpConnection::ForEachHandler(Fn fn) {
  std::shared_ptr<bool> alive = m_alive;
  const unsigned generation = m_generation;
  const std::vector<IBaseProtocolEvent*> snapshot = m_handlers;
  for (IBaseProtocolEvent* handler : snapshot) {
    if (!HasHandler(handler)) continue;  // removed by an earlier handler
    fn(handler);
    if (!*alive || generation != m_generation) return false;
  }
  return true;
}

void CTcpConnection::OnWorkerEvent(unsigned generation, WorkerEvent& event) {
  if (generation != m_generation) return;
  // The worker has ended: join it before anyone hears of the outcome.
  m_worker.reset();
  if (event.kind == WorkerEvent::kConnected) {
    OnConnected(event.TakeSocket());
  } else {
    EndWith(event.reason, true);
  }
}

void CTcpConnection::OnConnected(Client::Utility::CScopedSocket socket) {
  m_socket = std::move(socket);
  if (m_readChunk.size() != kReadChunk) m_readChunk.resize(kReadChunk);
  if (WSAAsyncSelect(m_socket.Get(), m_callbacks.Handle(), CCallbackWindow::kSocketMessage,
                     FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR) {
    EndWith(WSAGetLastError(), true);
    return;
  }
  m_state = kConnectionConnected;
  // Bytes that came with the connect are read without waiting for a notice of them.
  m_readRepeat = true;
  m_callbacks.RepeatSocketMessage(static_cast<WPARAM>(m_socket.Get()),
                                  WSAMAKESELECTREPLY(kRepeatedRead, 0));
  ForEachHandler([this](IBaseProtocolEvent* h) { h->OnConnected(this); });
}

void CTcpConnection::EndWith(int reason, bool connectFailed) {
  ++m_generation;
  m_worker.reset();
  CloseSocket();
  m_state = kConnectionIdle;
  if (connectFailed) {
    ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnConnectFailed(this, reason); });
  } else {
    ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnClosed(this, reason); });
  }
}

void CTcpConnection::OnSocketMessage(WPARAM wParam, LPARAM lParam) {
  // A notice of an earlier socket (closed meanwhile) is not this one's.
  if (!m_socket || static_cast<SOCKET>(wParam) != m_socket.Get()) return;
  const int event = WSAGETSELECTEVENT(lParam);
  const int error = WSAGETSELECTERROR(lParam);
  if (event == FD_WRITE) {
    const int failed = error != 0 ? error : Flush();
    if (failed != 0) EndWith(failed, false);
    return;
  }
  if (event == FD_CLOSE) {
    m_peerClosed = true;
    m_closeReason = error;
  } else if (event == FD_READ && error != 0) {
    EndWith(error, false);
    return;
  }
  if (event == FD_READ || event == FD_CLOSE) m_socketDrained = false;
  // While a repeat is asked for, reading waits for it: not reading keeps further FD_READ
  // notices from overtaking the thread's input and timers.
  if (m_readRepeat && event != kRepeatedRead) return;
  ReadAndDeliver();
}

void CTcpConnection::ReadAndDeliver() {
  m_readRepeat = false;
  std::shared_ptr<bool> alive = m_alive;
  const unsigned generation = m_generation;
  const CMessageSlice slice;
  for (size_t delivered = 0;;) {
    if (m_callbacks.BatchDone() || (delivered > 0 && slice.Spent())) {
      // The rest waits its turn behind the thread's other messages, if it has any, and
      // behind the thread's own loop once this message has run its slice.
      if (m_readRepeat) return;
      if (m_callbacks.YieldSocketMessage(static_cast<WPARAM>(m_socket.Get()),
                                         WSAMAKESELECTREPLY(kRepeatedRead, 0), slice)) {
        m_readRepeat = true;
        return;
      }
    }
    std::vector<uint8_t> frame;
    CFrameAssembler::Result r = CFrameAssembler::Result::kNeedMore;
    try {
      r = m_assembler.Next(&frame);
    } catch (const std::bad_alloc&) {
      return EndWith(kReasonNoResources, false);
    }
    if (r == CFrameAssembler::Result::kMalformed) return EndWith(kReasonMalformedFrame, false);
    if (r == CFrameAssembler::Result::kFrame) {
      DeliverFrame(frame);
      if (!*alive || generation != m_generation) return;
      ++delivered;
      m_callbacks.CountCallback();
      continue;
    }
    // A read that empties the socket re-arms FD_READ for the next bytes: no read to
    // find it empty (also not when a repeat continues the batch), except to see the end
    // after FD_CLOSE.
    if (m_socketDrained && !m_peerClosed) return;
    const int got =
        recv(m_socket.Get(), reinterpret_cast<char*>(m_readChunk.data()), kReadChunk, 0);
    m_socketDrained = got < kReadChunk;
    if (got > 0) {
      try {
        m_assembler.Append(m_readChunk.data(), static_cast<size_t>(got));
      } catch (const std::bad_alloc&) {
        return EndWith(kReasonNoResources, false);
      }
      continue;
    }
    const int error = got == 0 ? 0 : WSAGetLastError();
    if (error == WSAEWOULDBLOCK && !m_peerClosed) return;  // FD_READ comes with the next bytes
    // After FD_CLOSE nothing more comes, whatever the last read said.
    if (got == 0 || error == WSAEWOULDBLOCK)
      return EndWith(m_peerClosed ? m_closeReason : kReasonPeerClosed, false);
    return EndWith(error, false);
  }
}

void CTcpConnection::DeliverFrame(const std::vector<uint8_t>& frame) {
  const uint8_t* header = frame.data();
  const uint16_t command =
      static_cast<uint16_t>(header[kOffsetCommand] | (header[kOffsetCommand + 1] << 8));
  const uint8_t* body = header + kFrameHeaderSize;
  const uint32_t bodyLength = static_cast<uint32_t>(frame.size() - kFrameHeaderSize);
  std::vector<IProtocol*> targets;
  for (const Registration& r : m_protocols) {
    if (std::find(r.ids.begin(), r.ids.end(), command) != r.ids.end())
      targets.push_back(r.protocol);
  }
  std::shared_ptr<bool> alive = m_alive;
  const unsigned generation = m_generation;
  for (IProtocol* protocol : targets) {
    if (!IsRegistered(protocol, command)) continue;  // unregistered by an earlier receiver
    protocol->OnReceive(header, body, bodyLength);
    if (!*alive || generation != m_generation) return;
  }
}

}  // namespace Network
}  // namespace Ombra
