// Helpers of the connection and pool tests: a message pump that waits for a condition (the
// module's callbacks, the timers and the deferred callbacks all arrive as messages of this
// thread), a free loopback port, a listener whose connects hang, and the lock of the fixed
// fallback ports 443, 80 and 8000 that several test processes would otherwise share.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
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

inline SOCKET BindLoopback(uint16_t port, int backlog) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s, backlog) != 0) {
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
inline uint16_t RefusingPort() {
  WinsockUser winsock;
  SOCKET s = BindLoopback(0, 1);
  const uint16_t port = PortOf(s);
  closesocket(s);
  return port;
}

// Listens with a full accept queue, so the system drops further connection requests and a
// client's connect waits until its own time-out.
class HangingListener {
 public:
  explicit HangingListener(uint16_t port = 0) {
    m_listener = BindLoopback(port, 0);
    if (m_listener == INVALID_SOCKET) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

// Held by every test that listens on, or must find closed, the fallback ports 443, 80, 8000.
class FixedPortLock {
 public:
  FixedPortLock() : m_mutex(CreateMutexW(nullptr, FALSE, L"Local\\OmbraLogicServerFallbackPorts")) {
    if (m_mutex != nullptr) WaitForSingleObject(m_mutex, INFINITE);
  }
  ~FixedPortLock() {
    if (m_mutex != nullptr) {
      ReleaseMutex(m_mutex);
      CloseHandle(m_mutex);
    }
  }
  FixedPortLock(const FixedPortLock&) = delete;
  FixedPortLock& operator=(const FixedPortLock&) = delete;

 private:
  HANDLE m_mutex;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
