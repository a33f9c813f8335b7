// SocketHandler: the user's side of one UDP socket. The runtime owns a handler from its
// successful registration and deletes it with the socket (without a callback); every
// callback runs on the socket's work thread (id mod the number of work threads).
#pragma once

#include "netruntime/Packet.h"
#include "netruntime/WirecoreApi.h"

class WIRECORE_API SocketHandler {
 public:
  SocketHandler();
  virtual ~SocketHandler();

  // The socket could not be armed for notifications; it stays closed until unregistered.
  virtual void onClosed();
  // A received datagram: valid only during the call; do not keep or release it.
  virtual void onPacketRcved(Packet* packet);
  // A sent packet; the runtime releases its reference after the call.
  virtual void onPacketSent(Packet* packet);
  virtual void onDataSent(unsigned bytes);
  // A packet that could not be sent; the handler takes over its reference
  // (the default releases it).
  virtual void onSendingFailed(Packet* packet);

  void setSocketID(int socketId);
  int getSocketID();

 private:
  int m_socketId;  // -1 until registered
};
