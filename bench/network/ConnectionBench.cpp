// Small frames through a Network.dll connection on this (UI) thread against two floors, all
// to one bare echo server on loopback that does no work per frame (it returns the bytes as
// they come): a WSAAsyncSelect client on this thread (the fair floor of a callback client)
// and plain blocking Winsock (the platform's limit). Blocks of the three alternate after a
// warm-up; the medians of the blocks are printed: p50 round trip (one frame in flight) and
// frames per second (64 in flight). A ratio is the median of the ratios of the blocks that
// ran side by side in one round (loopback throughput here varies by a quarter from one
// block to the next, and both sides of a round meet the same load), printed with its range.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench/BlockTimer.h"
#include "bench/network/PairedRatio.h"
#include "utility/NetworkModule.h"

using namespace Ombra;
using Bench::NowUs;
using Bench::Side;

namespace {

constexpr uint16_t kCommand = 0x2105;
constexpr uint32_t kBodySize = 24;
constexpr uint32_t kFrameSize = 24 + kBodySize;
constexpr int kLatencyRounds = 400;      // per block
constexpr int kThroughputFrames = 4000;  // per block
constexpr int kWindow = 64;
constexpr int kBlocks = 31;  // rounds: enough for a median that holds from run to run
constexpr UINT kSocketMessage = WM_APP + 7;

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> f(kFrameSize, 0x5A);
  f[0] = 0x4F, f[1] = 0x4D, f[2] = 1, f[3] = 0, f[4] = 24, f[5] = 0;
  f[6] = static_cast<uint8_t>(kCommand), f[7] = static_cast<uint8_t>(kCommand >> 8);
  for (int i = 0; i < 4; ++i) f[8 + i] = static_cast<uint8_t>(kFrameSize >> (8 * i));
  return f;
}

// Returns every byte it gets, on one thread per connection.
class EchoServer {
 public:
  EchoServer() {
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int length = sizeof(a);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    listen(m_listener, 8);
    m_acceptor = std::thread([this] {
      for (;;) {
        SOCKET s = accept(m_listener, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        BOOL on = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
        std::thread([s] {
          char buffer[65536];
          for (;;) {
            const int n = recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            for (int sent = 0; sent < n;) {
              const int m = send(s, buffer + sent, n - sent, 0);
              if (m <= 0) return (void)closesocket(s);
              sent += m;
            }
          }
          closesocket(s);
        }).detach();
      }
    });
  }
  ~EchoServer() {
    closesocket(m_listener);
    m_acceptor.join();
  }
  uint16_t Port() const { return m_port; }

 private:
  SOCKET m_listener;
  uint16_t m_port = 0;
  std::thread m_acceptor;
};

SOCKET ConnectTo(uint16_t port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// The round-trip and throughput blocks of one client, given how to send one frame and how
// to wait until at least one more came back.
struct Exchange {
  std::function<bool()> send;
  std::function<bool()> waitMore;  // returns false on failure
  long* received;
  bool failed = false;

  double LatencyBlock() {
    std::vector<double> samples;
    for (int i = 0; i < kLatencyRounds && !failed; ++i) {
      const long before = *received;
      const double start = NowUs();
      failed = !send();
      while (!failed && *received == before) failed = !waitMore();
      samples.push_back(NowUs() - start);
    }
    return Bench::Percentile(samples, 0.5);
  }
  double ThroughputBlock() {
    const long base = *received;
    long sent = 0;
    const double start = NowUs();
    while (!failed && *received - base < kThroughputFrames) {
      while (!failed && sent < kThroughputFrames && sent - (*received - base) < kWindow) {
        failed = !send();
        ++sent;
      }
      if (!failed && *received - base < kThroughputFrames) failed = !waitMore();
    }
    return kThroughputFrames * 1e6 / (NowUs() - start);
  }
};

// Network.dll's connection.
class ModuleClient : public Client::Protocol::IBaseProtocolEvent,
                     public Client::Protocol::IProtocol {
 public:
  void OnConnected(Client::Utility::INetworkConnection*) override { connected = true; }
  void OnConnectFailed(Client::Utility::INetworkConnection*, int) override { failed = true; }
  void OnClosed(Client::Utility::INetworkConnection*, int) override { failed = true; }
  void OnOtherNotice(Client::Utility::INetworkConnection*, int, int) override {}
  void Attach(Client::Utility::INetworkConnection*) override {}
  void OnReceive(const uint8_t*, const uint8_t*, uint32_t) override { ++received; }
  bool connected = false, failed = false;
  long received = 0;
};

// Counts whole frames in a byte stream of fixed-size frames.
struct FrameCounter {
  size_t bytes = 0;
  long frames = 0;
  void Add(size_t n) {
    bytes += n;
    frames += static_cast<long>(bytes / kFrameSize);
    bytes %= kFrameSize;
  }
};

// A WSAAsyncSelect client: the socket notifies this thread's window, which reads.
struct AsyncSelectClient {
  SOCKET socket = INVALID_SOCKET;
  HWND window = nullptr;
  FrameCounter counter;
  bool failed = false;

  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != kSocketMessage) return DefWindowProcW(w, m, wp, lp);
    auto* self = reinterpret_cast<AsyncSelectClient*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (WSAGETSELECTERROR(lp) != 0 || WSAGETSELECTEVENT(lp) == FD_CLOSE) {
      self->failed = true;
      return 0;
    }
    char buffer[65536];
    const int n = recv(self->socket, buffer, sizeof(buffer), 0);
    if (n > 0) self->counter.Add(static_cast<size_t>(n));
    if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) self->failed = true;
    return 0;
  }
  bool Open(uint16_t port) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OmbraBenchAsyncSelect";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    socket = ConnectTo(port);
    return window && socket != INVALID_SOCKET &&
           WSAAsyncSelect(socket, window, kSocketMessage, FD_READ | FD_CLOSE) == 0;
  }
};

}  // namespace

int main() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  Client::Utility::INetworkFactory* factory = Bench::LoadNetworkFactory();
  if (!factory) return 1;
  EchoServer server;
  const std::vector<uint8_t> frame = Frame();

  // Network.dll.
  ModuleClient module;
  Client::Utility::INetworkConnection* c = factory->CreateConnection();
  c->AddEventHandler(&module);
  c->RegisterProtocol(&module, &kCommand, 1);
  c->Connect(L"127.0.0.1", server.Port());
  while (!module.connected && !module.failed) Bench::PumpOnce(10);
  std::vector<uint8_t> buffer(c->GetHeaderSize() + kBodySize, 0x5A);
  Exchange moduleSide{
      [&] { return c->Send(kCommand, buffer.data(), kBodySize, 0, 0, c->GetHeaderSize()); },
      [&] {
        Bench::PumpOnce(INFINITE);
        return !module.failed;
      },
      &module.received};

  // WSAAsyncSelect on this thread.
  AsyncSelectClient async;
  if (!async.Open(server.Port())) return std::printf("WSAAsyncSelect client failed\n"), 1;
  Exchange asyncSide{[&] {
                       return send(async.socket, reinterpret_cast<const char*>(frame.data()),
                                   kFrameSize, 0) == static_cast<int>(kFrameSize);
                     },
                     [&] {
                       Bench::PumpOnce(INFINITE);
                       return !async.failed;
                     },
                     &async.counter.frames};

  // Blocking Winsock.
  SOCKET blocking = ConnectTo(server.Port());
  FrameCounter blockingCount;
  Exchange blockingSide{[&] {
                          return send(blocking, reinterpret_cast<const char*>(frame.data()),
                                      kFrameSize, 0) == static_cast<int>(kFrameSize);
                        },
                        [&] {
                          char chunk[65536];
                          const int n = recv(blocking, chunk, sizeof(chunk), 0);
                          if (n > 0) blockingCount.Add(static_cast<size_t>(n));
                          return n > 0;
                        },
                        &blockingCount.frames};

  Side moduleRtt{"Network.dll", [&] { return moduleSide.LatencyBlock(); }};
  Side asyncRtt{"WSAAsyncSelect", [&] { return asyncSide.LatencyBlock(); }};
  Side blockingRtt{"blocking", [&] { return blockingSide.LatencyBlock(); }};
  Bench::RunInterleaved({&moduleRtt, &asyncRtt, &blockingRtt}, kBlocks);
  Side moduleRate{"Network.dll", [&] { return moduleSide.ThroughputBlock(); }};
  Side asyncRate{"WSAAsyncSelect", [&] { return asyncSide.ThroughputBlock(); }};
  Side blockingRate{"blocking", [&] { return blockingSide.ThroughputBlock(); }};
  Bench::RunInterleaved({&moduleRate, &asyncRate, &blockingRate}, kBlocks);
  if (moduleSide.failed || asyncSide.failed || blockingSide.failed || module.failed ||
      async.failed) {
    std::printf("an exchange with the echo server failed\n");
    return 1;
  }
  std::printf(
      "Connection, %u-byte bodies over loopback TCP to a bare echo server (medians of %d blocks)\n",
      kBodySize, kBlocks);
  for (Side* s : {&blockingRtt, &asyncRtt, &moduleRtt})
    std::printf("round trip p50 %-16s %8.1f us\n", s->name, s->median);
  for (Side* s : {&blockingRate, &asyncRate, &moduleRate})
    std::printf("64 in flight   %-16s %8.0f /s\n", s->name, s->median);
  Bench::PrintPairedRatio("tcp_rtt_vs_asyncselect", moduleRtt, asyncRtt);
  Bench::PrintPairedRatio("tcp_rtt_vs_blocking", moduleRtt, blockingRtt);
  Bench::PrintPairedRatio("asyncselect_rtt_vs_blocking", asyncRtt, blockingRtt);
  Bench::PrintPairedRatio("tcp_throughput_of_asyncselect", moduleRate, asyncRate);
  Bench::PrintPairedRatio("tcp_throughput_of_blocking", moduleRate, blockingRate);
  Bench::PrintPairedRatio("asyncselect_throughput_of_blocking", asyncRate, blockingRate);
  factory->ReleaseConnection(c, 1);
  closesocket(async.socket);
  closesocket(blocking);
  return 0;
}
