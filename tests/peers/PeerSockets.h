// Socket helpers shared by the peers.
#pragma once

#include <winsock2.h>

#include <cstdint>

namespace Ombra {
namespace Peers {

// A listening socket on a loopback address (host byte order; 127.0.0.1 unless given; port 0:
// any free port), or INVALID_SOCKET; *bound gets the port. The caller has started Winsock.
inline SOCKET ListenOnLoopback(uint16_t port, uint16_t* bound, uint32_t host = INADDR_LOOPBACK) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  int size = sizeof(address);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s, 16) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  *bound = ntohs(address.sin_port);
  return s;
}

// True when s has something to read (or a pending connection) within ms milliseconds.
inline bool ReadableWithin(SOCKET s, unsigned ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  return select(0, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace Peers
}  // namespace Ombra
