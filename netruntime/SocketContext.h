// SocketContext: one registered UDP socket on its work thread: the platform socket, its
// receive buffer, the user's handler and the socket's state. Owned and used only by the
// work thread of its id; deleting it closes the socket and deletes the handler.
#pragma once

#include <winsock2.h>

#include <memory>

#include "netruntime/Packet.h"
#include "netruntime/SocketHandler.h"
#include "utility/ThreadChecker.h"

class IOThread;

class SocketContext {
 public:
  enum State { kNew = 0, kOpen = 1, kClosed = 2 };

  // Takes ownership of socket and handler; receiveBuffer holds receiveLength bytes.
  SocketContext(int socketId, SOCKET socket, SocketHandler* handler,
                std::unique_ptr<unsigned char[]> receiveBuffer, unsigned receiveLength);
  ~SocketContext();

  // One command of the low 16 flag bits; packet is a send command's packet (its
  // reference is passed on: to the handler or released).
  void Process(unsigned flags, Packet* packet, IOThread* io);
  // Disarms and closes the platform socket (unregistering).
  void CloseSocket(IOThread* io);
  int Id() const { return m_socketId; }
  // Gives the handler back (a registration that could not be queued).
  SocketHandler* ReleaseHandler();

 private:
  SocketContext(const SocketContext&);
  SocketContext& operator=(const SocketContext&);

  // Reads a datagram the socket holds and hands it to the handler; asks for the next one
  // on a later pass while a flood may go on (flags: the notification's, or kIoAskAgain for
  // that pass).
  void Receive(unsigned flags, IOThread* io);
  void Send(Packet* packet);
  void Arm(IOThread* io);

  SOCKET m_socket;
  State m_state;
  unsigned m_receiveLength;
  std::unique_ptr<unsigned char[]> m_receiveBuffer;
  std::unique_ptr<SocketHandler> m_handler;
  int m_socketId;
  Packet m_presenter;  // lends itself the receive buffer for each datagram, owns nothing
  bool m_socketClosed;
  bool m_muted;  // a flood is read: the platform's notices are off until the socket is empty
  int m_readsInARow;
  int m_readsUntilProbe;  // reads announced by the platform until we read again unasked
  Ombra::Client::Utility::CThreadChecker m_thread;  // its work thread, from the first command
};
