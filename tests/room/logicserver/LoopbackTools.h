// Helpers of the connection and pool tests: a message pump that waits for a condition (the
// module's callbacks, the timers and the deferred callbacks all arrive as messages of this
// thread), a free loopback port, a listener whose connects hang, and a loopback address of
// the process's own for the fixed fallback ports 443, 80 and 8000, which test processes of
// this suite and of any other on the machine would otherwise share.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/MessagePump.h"

namespace Ombra {
namespace Client {
namespace Testing {

using ::Ombra::TestSupport::PumpFor;
using ::Ombra::TestSupport::PumpUntil;

class WinsockUser {
 public:
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};

// A socket bound to the port of a loopback address (host byte order), listening with the
// backlog unless it is negative, or INVALID_SOCKET.
inline SOCKET BindLoopback(uint16_t port, int backlog, uint32_t host = INADDR_LOOPBACK) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      (backlog >= 0 && listen(s, backlog) != 0)) {
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

inline uint16_t PortOf(SOCKET s) {
  sockaddr_in address = {};
  int size = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A loopback port on which nothing listens: connects to it are refused.
inline uint16_t RefusingPort(uint32_t host = INADDR_LOOPBACK) {
  WinsockUser winsock;
  SOCKET s = BindLoopback(0, 1, host);
  const uint16_t port = PortOf(s);
  closesocket(s);
  return port;
}

// Listens with a full accept queue, so the system drops further connection requests and a
// client's connect waits until its own time-out.
class HangingListener {
 public:
  explicit HangingListener(uint16_t port = 0, uint32_t host = INADDR_LOOPBACK) {
    m_listener = BindLoopback(port, 0, host);
    if (m_listener == INVALID_SOCKET) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(PortOf(m_listener));
    for (int i = 0; i < 2; ++i) {
      SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ioctlsocket(filler, FIONBIO, &nonBlocking);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      m_fillers.push_back(filler);
    }
    Sleep(100);  // let the fillers' handshakes take the queue
  }
  ~HangingListener() {
    for (SOCKET s : m_fillers) closesocket(s);
    if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  }
  HangingListener(const HangingListener&) = delete;
  HangingListener& operator=(const HangingListener&) = delete;

  bool IsListening() const { return m_listener != INVALID_SOCKET; }
  uint16_t Port() const { return PortOf(m_listener); }

 private:
  WinsockUser m_winsock;
  SOCKET m_listener = INVALID_SOCKET;
  std::vector<SOCKET> m_fillers;
};

// A loopback address of this process's own (host byte order), picked once: the fixed
// fallback ports 443, 80 and 8000 were free on it when it was picked. All of 127.0.0.0/8 is
// loopback, so processes that each pick at random from 16 million addresses never share
// one, and no lock need span the suites that run on one machine.
inline uint32_t PrivateLoopbackHost() {
  static const uint32_t host = [] {
    WinsockUser winsock;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::mt19937 random(static_cast<uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 16));
    for (;;) {
      const uint32_t candidate = 0x7F000000u | (random() & 0x00FFFFFFu);
      if ((candidate & 0xFF) == 0 || (candidate & 0xFF) == 0xFF) continue;
      bool free = true;
      for (uint16_t port : {443, 80, 8000}) {
        const SOCKET s = BindLoopback(port, -1, candidate);
        free = free && s != INVALID_SOCKET;
        if (s != INVALID_SOCKET) closesocket(s);
      }
      if (free) return candidate;
    }
  }();
  return host;
}

// The dotted text of an address in host byte order, as the client takes it.
inline std::wstring HostText(uint32_t host) {
  return std::to_wstring(host >> 24) + L"." + std::to_wstring((host >> 16) & 0xFF) + L"." +
         std::to_wstring((host >> 8) & 0xFF) + L"." + std::to_wstring(host & 0xFF);
}

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
