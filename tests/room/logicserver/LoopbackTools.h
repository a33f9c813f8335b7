// Helpers of the connection and pool tests: a message pump that waits for a condition (the
// module's callbacks, the timers and the deferred callbacks all arrive as messages of this
// thread), a port whose connects are refused, a listener whose connects hang, and a loopback
// address of the process's own for the fixed fallback ports 443, 80 and 8000, which test
// processes of this suite and of any other on the machine would otherwise share.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/peers/PeerSockets.h"
#include "tests/support/MessagePump.h"

namespace Ombra {
namespace Client {
namespace Testing {

using ::Ombra::TestSupport::PumpFor;
using ::Ombra::TestSupport::PumpUntil;
using Peers::RefusingPort;

class WinsockUser {
 public:
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};

// A socket bound to the port of an address (host byte order; 127.0.0.1 unless given),
// listening with the backlog unless it is negative, or INVALID_SOCKET.
inline SOCKET BindLoopback(uint16_t port, int backlog, uint32_t host = INADDR_LOOPBACK) {
  uint16_t bound = 0;
  const SOCKET s = Peers::BindOnLoopback(port, &bound, host);
  if (s != INVALID_SOCKET && backlog >= 0 && listen(s, backlog) != 0) {
    closesocket(s);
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

// A loopback address picked for one process (host byte order; 0 when none was found), or
// why none was found.
struct LoopbackHostPick {
  uint32_t host = 0;
  std::string failure;
};

// Random addresses of 127.0.0.0/8 tried for a free one before the pick gives up.
constexpr int kLoopbackHostTries = 100;

// A loopback address on which every one of the ports was free when it was picked. All of
// 127.0.0.0/8 is loopback, so processes that each pick at random from 16 million addresses
// never share one, and no lock need span the suites that run on one machine. Only a process
// that listens on 0.0.0.0 at one of the ports takes it on every address: then the pick gives
// up after kLoopbackHostTries and names that port.
inline LoopbackHostPick PickLoopbackHost(const std::vector<uint16_t>& ports) {
  WinsockUser winsock;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::mt19937 random(static_cast<uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 16));
  std::vector<int> takenCount(ports.size(), 0);
  for (int tries = 0; tries < kLoopbackHostTries;) {
    const uint32_t candidate = 0x7F000000u | (random() & 0x00FFFFFFu);
    if ((candidate & 0xFF) == 0 || (candidate & 0xFF) == 0xFF) continue;
    ++tries;
    bool free = true;
    for (size_t i = 0; i < ports.size(); ++i) {
      const SOCKET s = BindLoopback(ports[i], -1, candidate);
      if (s == INVALID_SOCKET) {
        free = false;
        ++takenCount[i];
      } else {
        closesocket(s);
      }
    }
    if (free) return LoopbackHostPick{candidate, std::string()};
  }
  std::string portList, everywhere;
  for (size_t i = 0; i < ports.size(); ++i) {
    const std::string port = std::to_string(ports[i]);
    portList += (i == 0 ? "" : ", ") + port;
    if (takenCount[i] == kLoopbackHostTries)
      everywhere += (everywhere.empty() ? "0.0.0.0:" : ", 0.0.0.0:") + port;
  }
  LoopbackHostPick pick;
  pick.failure = "none of " + std::to_string(kLoopbackHostTries) +
                 " loopback addresses tried had all of the ports " + portList + " free";
  if (!everywhere.empty()) {
    pick.failure += "; taken on every one: a process on this machine listens on " + everywhere +
                    ", which takes the port on every loopback address, and the tests that need "
                    "it cannot run here while it does";
  }
  return pick;
}

// The address of this process's own for the fixed fallback ports 443, 80 and 8000, picked once.
inline const LoopbackHostPick& PrivateLoopbackHost() {
  static const LoopbackHostPick pick = PickLoopbackHost({443, 80, 8000});
  return pick;
}

// The dotted text of an address in host byte order, as the client takes it.
inline std::wstring HostText(uint32_t host) {
  return std::to_wstring(host >> 24) + L"." + std::to_wstring((host >> 16) & 0xFF) + L"." +
         std::to_wstring((host >> 8) & 0xFF) + L"." + std::to_wstring(host & 0xFF);
}

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
