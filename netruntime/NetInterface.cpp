/*
 * Wraps Winsock for the runtime. initialize starts Winsock and caches the non-loopback IPv4
 * interface addresses. registerSocketHandler builds a bound, non-blocking UDP socket, a
 * SocketContext and an id, then hands the context to the socket's work thread as a register
 * command. Unregister and send also become commands through sendCommadEvent, which routes by
 * socket id. Each failure path releases what the call had taken so far, from the id to the packet
 * reference.
 */
#include "netruntime/NetInterface.h"

#include <ws2tcpip.h>

#include <memory>
#include <new>

#include "netruntime/CommandEvent.h"
#include "netruntime/Dispatch.h"
#include "netruntime/SocketContext.h"
#include "netruntime/SocketIdAllocator.h"
#include "utility/ScopedSocket.h"

namespace {

using Ombra::Client::Utility::CScopedSocket;

const WORD kWinsockVersion = MAKEWORD(2, 2);
const DWORD kInterfaceQuerySize = 2048;
const char kLoopbackAddress[] = "127.0.0.1";

}  // namespace

std::vector<std::string> NetInterface::s_localAddresses;

int NetInterface::initialize() {
  WSADATA data;
  WSAStartup(kWinsockVersion, &data);
  // Any UDP socket serves as the handle for the interface query.
  const CScopedSocket probe(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!probe) return kErrorNoSocket;
  // Room for the interface entries; the platform fills whole INTERFACE_INFO records.
  INTERFACE_INFO interfaces[kInterfaceQuerySize / sizeof(INTERFACE_INFO)];
  DWORD returned = 0;
  if (WSAIoctl(probe.Get(), SIO_GET_INTERFACE_LIST, nullptr, 0, interfaces, sizeof interfaces,
               &returned, nullptr, nullptr) == SOCKET_ERROR)
    return kErrorInterfaceQuery;
  // A second call lists the addresses anew rather than appending them again.
  s_localAddresses.clear();
  unsigned count = returned / sizeof(INTERFACE_INFO);
  // Bounded by the array as well, so a returned count larger than the buffer cannot read past its
  // end.
  for (unsigned i = 0; i < count && i < sizeof interfaces / sizeof interfaces[0]; ++i) {
    const sockaddr_in& address = interfaces[i].iiAddress.AddressIn;
    std::string text = IPUInt32ToString(address.sin_addr.s_addr);
    if (text != kLoopbackAddress) s_localAddresses.push_back(text);
  }
  return 0;
}

void NetInterface::destroy() {
  s_localAddresses.clear();
  CommandPool::Clear();
  WSACleanup();
}

void NetInterface::getLocalIPAddresses(std::vector<std::string>& addresses) {
  addresses = s_localAddresses;
}

unsigned NetInterface::IPStringToUInt32(const std::string& address) {
  // inet_addr returns INADDR_NONE for text that is not an address, which is the same value as
  // 255.255.255.255.
  return inet_addr(address.c_str());
}

std::string NetInterface::IPUInt32ToString(unsigned address) {
  // The bytes are printed in memory order, so an address in network byte order prints in its usual
  // dotted form.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

void NetInterface::setNBlock(SOCKET socket) {
  u_long on = 1;
  ioctlsocket(socket, FIONBIO, &on);
}

void NetInterface::setRecvBufferSize(SOCKET socket, unsigned size) {
  int value = static_cast<int>(size);
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&value), sizeof value);
}

void NetInterface::setWriteBufferSize(SOCKET socket, unsigned size) {
  int value = static_cast<int>(size);
  setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&value), sizeof value);
}

void NetInterface::setKeepAlive(SOCKET socket) {
  BOOL on = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
}

void NetInterface::setNoDelay(SOCKET socket) {
  BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

int NetInterface::registerSocketHandler(unsigned ip, unsigned short port, SocketHandler* handler,
                                        int* platformSocket, unsigned receiveBufferLength,
                                        unsigned platformReceiveSize, unsigned platformSendSize) {
  if (!handler) return kErrorNoHandler;
  if (SocketIdAllocator::Limit() == 0) return kErrorNotStarted;
  CScopedSocket udp(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!udp) return kErrorNoSocket;
  setNBlock(udp.Get());
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ip;
  local.sin_port = port;
  if (bind(udp.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR)
    return kErrorBindFailed;
  // Written before the later steps, so it is set even when the call then fails.
  if (platformSocket) *platformSocket = static_cast<int>(udp.Get());
  // 0 keeps the platform's default: a zero-sized buffer would drop every datagram.
  if (platformReceiveSize) setRecvBufferSize(udp.Get(), platformReceiveSize);
  if (platformSendSize) setWriteBufferSize(udp.Get(), platformSendSize);

  std::unique_ptr<unsigned char[]> buffer(
      receiveBufferLength ? new (std::nothrow) unsigned char[receiveBufferLength] : nullptr);
  // A length of 0 passes with no buffer; only a failed allocation of a nonzero length fails here.
  if (receiveBufferLength && !buffer) return kErrorNoSocket;
  int id = SocketIdAllocator::Allocate();
  if (id < 0) return kErrorNoFreeId;
  SocketContext* context = new (std::nothrow)
      SocketContext(id, udp.Get(), handler, std::move(buffer), receiveBufferLength);
  if (!context) {
    // From Allocate onward, every failure returns the id to the allocator.
    SocketIdAllocator::Free(id);
    return kErrorNoSocket;
  }
  // The context owns the socket from here.
  udp.Release();
  // The handler gets its id before the register command is queued, so the id is already set when
  // the work thread first uses the handler.
  handler->setSocketID(id);
  if (!sendCommadEvent(id, kCommandRegister, context)) {
    // The caller keeps its handler: take it back before the context goes.
    SocketIdAllocator::Free(id);
    handler->setSocketID(-1);
    context->ReleaseHandler();
    delete context;
    return kErrorNotStarted;
  }
  return id;
}

void NetInterface::unregisterSocket(int socketId) {
  if (!SocketIdAllocator::IsInUse(socketId)) return;
  sendCommadEvent(socketId, kCommandUnregister, nullptr);
}

void NetInterface::sendUDPPacket(int socketId, unsigned ip, unsigned short port, Packet* packet) {
  if (!packet) return;
  // An id out of range would alias another socket's table place; one not in use has
  // no socket. Either way the handed-over reference ends here.
  if (!SocketIdAllocator::IsInUse(socketId)) {
    packet->RemoveReference();
    return;
  }
  packet->setRemoteAddr(ip, port);
  // When the command is not queued, the reference the caller handed over is released here instead.
  if (!sendCommadEvent(socketId, kCommandSend, packet)) packet->RemoveReference();
}

bool NetInterface::sendCommadEvent(int socketId, unsigned flags, void* data) {
  // Negative ids are refused before the unsigned cast; the id is both the routing key and the
  // command's socket id.
  if (socketId < 0) return false;
  return Dispatch::Send(static_cast<unsigned>(socketId), flags, socketId, data);
}
