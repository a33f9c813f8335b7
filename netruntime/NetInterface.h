// NetInterface: the runtime's socket facade (static). Register a UDP socket with a
// handler, send packets on it and unregister it from any thread, between
// ThreadsManager::startThreads and stopThreads; the socket's work thread does the rest.
// Returns: socket ids are >= 0; failures are the negative codes below.
#pragma once

#include <winsock2.h>

#include <string>
#include <vector>

#include "netruntime/Packet.h"
#include "netruntime/SocketHandler.h"
#include "netruntime/WirecoreApi.h"

class WIRECORE_API NetInterface {
 public:
  enum Error {
    kErrorNoHandler = -1,
    kErrorNoSocket = -21,
    kErrorBindFailed = -22,
    kErrorNoFreeId = -23,    // every id in use
    kErrorNotStarted = -24,  // threads not running
    kErrorInterfaceQuery = -26,
  };

  // Starts Winsock 2.2 and lists the local IPv4 addresses: 0 or a negative code.
  static int initialize();
  static void destroy();
  static void getLocalIPAddresses(std::vector<std::string>& addresses);

  static unsigned IPStringToUInt32(const std::string& address);
  static std::string IPUInt32ToString(unsigned address);

  static void setNBlock(SOCKET socket);
  static void setRecvBufferSize(SOCKET socket, unsigned size);
  static void setWriteBufferSize(SOCKET socket, unsigned size);
  static void setKeepAlive(SOCKET socket);
  static void setNoDelay(SOCKET socket);

  // A UDP socket bound to ip:port (network byte order) served for handler, which the
  // runtime owns from a successful return; datagrams longer than receiveBufferLength
  // are dropped; platform buffer sizes of 0 keep the platform's defaults. Returns the
  // socket id or a negative code.
  static int registerSocketHandler(unsigned ip, unsigned short port, SocketHandler* handler,
                                   int* platformSocket, unsigned receiveBufferLength,
                                   unsigned platformReceiveSize, unsigned platformSendSize);
  // Closes the socket and deletes its handler on its work thread; ids not in use are
  // ignored.
  static void unregisterSocket(int socketId);
  // Sends packet to ip:port (network byte order); the caller hands over one reference.
  // For an id not in use the reference is released at once.
  static void sendUDPPacket(int socketId, unsigned ip, unsigned short port, Packet* packet);

 private:
  static bool sendCommadEvent(int socketId, unsigned flags, void* data);

  static std::vector<std::string> s_localAddresses;
};
