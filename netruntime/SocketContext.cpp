#include "netruntime/SocketContext.h"

#include "netruntime/AssertLogger.h"
#include "netruntime/CommandEvent.h"
#include "netruntime/IOThread.h"

namespace {

// Calls into the user's handler; nothing it throws may end the work thread.
template <typename Call>
void Guarded(Call call) {
  try {
    call();
  } catch (...) {
  }
}

// Reads in a row after which the platform's notices are muted: in a flood each read that
// leaves a datagram behind has the platform post one more notice. Not at the second: a
// peer that sends its next request as soon as the answer came would be muted every time.
const int kFloodReads = 3;

// Between two floods the next datagram is announced by the platform, so a read that found
// one is followed by no read of our own (a peer that waits for our answer has sent nothing
// yet: that read would find the socket empty). Every this many reads we read again all the
// same, to find a flood whose notices come in only after its handler returned.
const int kReadsBetweenProbes = 8;

}  // namespace

SocketContext::SocketContext(int socketId, SOCKET socket, SocketHandler* handler,
                             std::unique_ptr<unsigned char[]> receiveBuffer, unsigned receiveLength)
    : m_socket(socket),
      m_state(kNew),
      m_receiveLength(receiveLength),
      m_receiveBuffer(std::move(receiveBuffer)),
      m_handler(handler),
      m_socketId(socketId),
      m_presenter(socketId, 0),
      m_socketClosed(false),
      m_muted(false),
      m_readsInARow(0),
      m_readsUntilProbe(1) {}

SocketContext::~SocketContext() {
  CloseSocket(nullptr);
  m_presenter.setContentPtr(nullptr, 0);   // the buffer is ours, not the presenter's
  Guarded([this] { m_handler.reset(); });  // the user's destructor may throw
}

SocketHandler* SocketContext::ReleaseHandler() { return m_handler.release(); }

void SocketContext::CloseSocket(IOThread* io) {
  if (m_socketClosed) return;
  if (io) io->Disarm(m_socketId, m_socket);
  closesocket(m_socket);
  m_socketClosed = true;
  m_state = kClosed;
}

void SocketContext::Process(unsigned flags, Packet* packet, IOThread* io) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (flags & kCommandUnregister) {
    CloseSocket(io);
    if (packet) packet->RemoveReference();
    return;
  }
  // Armed once, on registration; reading re-enables the platform's FD_READ.
  bool arm = (flags & kCommandRegister) != 0;
  if (flags & kCommandRegister) m_state = kOpen;
  if (m_state == kOpen) {
    // Any notification, an error or a close included, drains what the socket holds.
    if (flags & kCommandIoNotification) Receive(flags, io);
    if ((flags & kCommandSend) && packet) Send(packet);
  } else if ((flags & kCommandSend) && packet) {
    Guarded([this, packet] { m_handler->onSendingFailed(packet); });
  }
  if (arm && m_state != kClosed) Arm(io);
}

void SocketContext::Arm(IOThread* io) {
  if (io && io->Arm(m_socketId, m_socketId, m_socket)) return;
  m_state = kClosed;
  Guarded([this] { m_handler->onClosed(); });
}

void SocketContext::Receive(unsigned flags, IOThread* io) {
  for (;;) {
    sockaddr_in from = {};
    int fromLength = sizeof from;
    int received = recvfrom(m_socket, reinterpret_cast<char*>(m_receiveBuffer.get()),
                            static_cast<int>(m_receiveLength), 0,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received > 0) {
      // A flood: while it lasts the platform need not post a notice for every read (each
      // would wake the IO thread); we ask on every turn anyway.
      const bool chained = (flags & kIoAskAgain) != 0;
      m_readsInARow = chained ? m_readsInARow + 1 : 1;
      if (m_readsInARow >= kFloodReads && !m_muted && io) m_muted = io->Mute(m_socketId, m_socket);
      m_presenter.setContentPtr(m_receiveBuffer.get(), static_cast<unsigned>(received));
      m_presenter.setRemoteAddr(from.sin_addr.s_addr, from.sin_port);
      Guarded([this] { m_handler->onPacketRcved(&m_presenter); });
      m_presenter.setContentPtr(nullptr, 0);
      // We read again on a later turn while a flood may go on: muted, after a read of our
      // own that found a datagram, or when a notice came in meanwhile. Such a notice has
      // queued the record, perhaps ahead of the handler's reply: the record moves behind
      // what the handler queued, so the reply goes out before the next read.
      if (io && (m_muted || chained || io->HasPending(m_socketId) || --m_readsUntilProbe <= 0)) {
        m_readsUntilProbe = kReadsBetweenProbes;
        io->AskAgainLater(m_socketId);
      }
      return;
    }
    if (received == 0) continue;  // an empty datagram carries nothing for the handler
    int error = WSAGetLastError();
    // A datagram larger than the buffer is lost; an ICMP "port unreachable" for an
    // earlier send shows up here too. Neither ends what is still queued behind it.
    if (error == WSAEMSGSIZE || error == WSAECONNRESET) continue;
    break;
  }
  // The socket is empty (or failed): from here the platform tells of the next datagram.
  // After a flood the first read is followed by one of our own: floods come in bursts.
  if (m_muted) {
    m_muted = false;
    m_readsUntilProbe = 1;
    Arm(io);
  }
}

void SocketContext::Send(Packet* packet) {
  unsigned ip = 0;
  unsigned short port = 0;
  packet->getRemoteAddr(ip, port);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip;
  to.sin_port = port;
  int result = sendto(m_socket, reinterpret_cast<const char*>(packet->getPacketContent()),
                      static_cast<int>(packet->getPacketLen()), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
  g_Logger.LogAssert("SocketContext::sendUDPPacket()[len=%d] [%s : %d], [result=%d] \n",
                     static_cast<int>(packet->getPacketLen()), "", static_cast<int>(ntohs(port)),
                     result);
  if (result < 0) {
    // The handler learns of the failure and takes over the reference.
    Guarded([this, packet] { m_handler->onSendingFailed(packet); });
    return;
  }
  if (result > 0) {
    Guarded([this, result] { m_handler->onDataSent(static_cast<unsigned>(result)); });
    Guarded([this, packet] { m_handler->onPacketSent(packet); });
  }
  packet->RemoveReference();
}
