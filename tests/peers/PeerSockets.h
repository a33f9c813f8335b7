// Socket helpers shared by the peers.
#pragma once

#include <winsock2.h>

#include <cstdint>

namespace Ombra {
namespace Peers {

// A socket bound to a loopback address (host byte order; 127.0.0.1 unless given; port 0: any
// free port), or INVALID_SOCKET; *bound gets the port. The caller has started Winsock.
inline SOCKET BindOnLoopback(uint16_t port, uint16_t* bound, uint32_t host = INADDR_LOOPBACK) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  int size = sizeof(address);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  *bound = ntohs(address.sin_port);
  return s;
}

// The same, listening.
inline SOCKET ListenOnLoopback(uint16_t port, uint16_t* bound, uint32_t host = INADDR_LOOPBACK) {
  uint16_t got = 0;
  SOCKET s = BindOnLoopback(port, &got, host);
  if (s == INVALID_SOCKET || listen(s, 16) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  *bound = got;
  return s;
}

// A loopback port (host byte order address; port 0: any free port) where connects are
// refused: a socket bound to it, not listening, is held for the object's life. A port that
// was free a moment ago and closed again could meanwhile be given to any process on the
// machine, which might listen there; this one is held, so no request for a free port gets it
// until the object goes.
class RefusingPort {
 public:
  explicit RefusingPort(uint32_t host = INADDR_LOOPBACK, uint16_t port = 0) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_socket = BindOnLoopback(port, &m_port, host);
  }
  ~RefusingPort() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    WSACleanup();
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  // 0 when the port could not be bound.
  uint16_t Port() const { return m_port; }

 private:
  SOCKET m_socket = INVALID_SOCKET;
  uint16_t m_port = 0;
};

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
