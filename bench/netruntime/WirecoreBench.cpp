// Times Wirecore.dll against floors in the same build and run, in alternating blocks after a
// warm-up: UDP echo round trips (p50/p99) at 64 and 1200 bytes against a bare IO-thread-to-
// work-thread hand-off, the same hand-off driven by window notifications as the runtime's IO
// thread is, and a plain blocking loop, receive throughput with 1 and 64 sockets
// on 4 work threads against plain Winsock, and the lateness of 1,000 timers. Prints
// "name value" lines that run_bench.sh turns into ratios.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BlockTimer.h"
#include "netruntime/BinaryPacket.h"
#include "netruntime/NetInterface.h"
#include "netruntime/ThreadsManager.h"
#include "netruntime/TimeUtils.h"
#include "netruntime/TimersManager.h"
#include "tests/support/HangGuard.h"

namespace {

const unsigned kWorkThreads = 4;
const unsigned kSocketsPerThread = 64;
const int kEchoBlocks = 315;  // short blocks, so that every side meets the same machine states
const int kRoundTrips = 20;   // per block
const int kRecvBlocks = 41;   // short blocks again: this machine's speed moves within seconds
const int kThroughputDatagrams = 5000;
const int kThroughputSize = 64;
const int kSenders = 4;
const int kTimers = 1000;
const int kPlatformBuffer = 8 << 20;
const DWORD kQuietMs = 300;  // no datagram for this long: the sender's burst is over

using Ombra::Bench::NowUs;

unsigned Loopback() { return htonl(INADDR_LOOPBACK); }

unsigned short PortOf(SOCKET s) {
  sockaddr_in address = {};
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return address.sin_port;
}

SOCKET PlainSocket() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = Loopback();
  bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
  int size = kPlatformBuffer;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
  return s;
}

sockaddr_in To(unsigned short port) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = Loopback();
  to.sin_port = port;
  return to;
}

// Sends one byte to port, so that a thread blocked in receiving there wakes up.
void Poke(unsigned short port) {
  SOCKET poke = PlainSocket();
  sockaddr_in to = To(port);
  sendto(poke, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  closesocket(poke);
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(p * (values.size() - 1) + 0.5);
  return values[index];
}

void Report(const char* name, double value) {
  printf("%s %.3f\n", name, value);
  fflush(stdout);
}

// The ratio of a to b round by round: its median, and its quartiles as _q1 and _q3.
void ReportRatios(const std::string& name, const Ombra::Bench::Side& a,
                  const Ombra::Bench::Side& b) {
  Ombra::Bench::BlockRatios ratios = Ombra::Bench::RatiosByRound(a, b);
  printf("%s %.3f\n%s_q1 %.3f\n%s_q3 %.3f\n", name.c_str(), ratios.median, name.c_str(), ratios.low,
         name.c_str(), ratios.high);
  fflush(stdout);
}

// ---- echo round trips ----
// One blocking client sends a datagram and waits for it to come back, against four echo
// servers that run at the same time: Wirecore (its IO thread hands each datagram to a work
// thread, whose handler sends the reply), a bare hand-off (an IO thread receives and hands
// each datagram to a work thread that sends it back), the bare hand-off of Wirecore's design
// (a window notification, then the work thread receives) and a plain blocking loop (the
// platform's limit). Blocks of the four alternate after a warm-up.

// Echoes each datagram to its sender from the work thread.
class EchoHandler : public SocketHandler {
 public:
  void onPacketRcved(Packet* packet) override {
    unsigned ip = 0;
    unsigned short port = 0;
    packet->getRemoteAddr(ip, port);
    Packet* echo = new Packet(getSocketID(), packet->getPacketLen());
    echo->writeByteArray(packet->getPacketContent(), packet->getPacketLen());
    echo->AddReference();
    NetInterface::sendUDPPacket(getSocketID(), ip, port, echo);
  }
};

int RegisterOnLoopback(SocketHandler* handler, unsigned short* port, int* platform = nullptr,
                       unsigned receiveLength = 2048) {
  int socket = 0;
  int id = NetInterface::registerSocketHandler(Loopback(), 0, handler, &socket, receiveLength,
                                               kPlatformBuffer, kPlatformBuffer);
  if (id >= 0 && port) *port = PortOf(static_cast<SOCKET>(socket));
  if (platform) *platform = socket;
  return id;
}

// The bare hand-off: an IO thread receives and hands over, one datagram at a time, to a work
// thread that sends it back; one event each way, as the runtime's threads meet.
class HandOffEcho {
 public:
  HandOffEcho() : m_socket(PlainSocket()), m_ready(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    m_port = PortOf(m_socket);
    m_io = std::thread([this] {
      for (;;) {
        Item item;
        item.fromLength = sizeof item.from;
        item.length = recvfrom(m_socket, item.bytes, sizeof item.bytes, 0,
                               reinterpret_cast<sockaddr*>(&item.from), &item.fromLength);
        if (m_stop) break;
        if (item.length <= 0) continue;
        {
          std::lock_guard<std::mutex> guard(m_lock);
          m_items.push_back(item);
        }
        SetEvent(m_ready);
      }
      SetEvent(m_ready);
    });
    m_work = std::thread([this] {
      while (!m_stop) {
        WaitForSingleObject(m_ready, INFINITE);
        std::vector<Item> taken;
        {
          std::lock_guard<std::mutex> guard(m_lock);
          taken.swap(m_items);
        }
        for (const Item& item : taken)
          sendto(m_socket, item.bytes, item.length, 0,
                 reinterpret_cast<const sockaddr*>(&item.from), item.fromLength);
      }
    });
  }
  ~HandOffEcho() {
    m_stop = true;
    Poke(m_port);
    m_io.join();
    m_work.join();
    closesocket(m_socket);
    CloseHandle(m_ready);
  }
  unsigned short Port() const { return m_port; }

 private:
  struct Item {
    char bytes[2048];
    int length;
    sockaddr_in from;
    int fromLength;
  };
  SOCKET m_socket;
  HANDLE m_ready;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Item> m_items;
  std::thread m_io, m_work;
};

// The bare form of the runtime's own design: the socket notifies a message-only window of an
// IO thread through WSAAsyncSelect, the IO thread wakes a work thread with one event, and the
// work thread reads the datagram and sends it back (a read lets the next FD_READ through).
// Against this the runtime's ratio is what its queues, pool and handler calls cost.
class WindowHandOffEcho {
 public:
  WindowHandOffEcho()
      : m_socket(PlainSocket()), m_ready(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    m_port = PortOf(m_socket);
    HANDLE windowMade = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_io = std::thread([this, windowMade] {
      m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
      m_ioThreadId = GetCurrentThreadId();
      WSAAsyncSelect(m_socket, m_window, kNotice, FD_READ);
      SetEvent(windowMade);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kNotice) SetEvent(m_ready);
      }
      WSAAsyncSelect(m_socket, m_window, 0, 0);
      DestroyWindow(m_window);
    });
    WaitForSingleObject(windowMade, INFINITE);
    CloseHandle(windowMade);
    m_work = std::thread([this] {
      std::vector<char> buffer(2048);
      for (;;) {
        WaitForSingleObject(m_ready, INFINITE);
        if (m_stop) break;
        sockaddr_in from = {};
        int fromLength = sizeof from;
        int n = recvfrom(m_socket, buffer.data(), static_cast<int>(buffer.size()), 0,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n > 0)
          sendto(m_socket, buffer.data(), n, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
      }
    });
  }
  ~WindowHandOffEcho() {
    m_stop = true;
    SetEvent(m_ready);
    m_work.join();
    PostThreadMessageW(m_ioThreadId, WM_QUIT, 0, 0);
    m_io.join();
    closesocket(m_socket);
    CloseHandle(m_ready);
  }
  unsigned short Port() const { return m_port; }

 private:
  static const UINT kNotice = WM_USER + 1;
  SOCKET m_socket;
  HANDLE m_ready;
  HWND m_window = nullptr;
  DWORD m_ioThreadId = 0;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_io, m_work;
};

// The plain blocking echo loop.
class PlainEcho {
 public:
  PlainEcho() : m_socket(PlainSocket()) {
    m_port = PortOf(m_socket);
    m_thread = std::thread([this] {
      std::vector<char> buffer(2048);
      while (!m_stop) {
        sockaddr_in from = {};
        int fromLength = sizeof from;
        int n = recvfrom(m_socket, buffer.data(), static_cast<int>(buffer.size()), 0,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n > 0 && !m_stop)
          sendto(m_socket, buffer.data(), n, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
      }
    });
  }
  ~PlainEcho() {
    m_stop = true;
    Poke(m_port);
    m_thread.join();
    closesocket(m_socket);
  }
  unsigned short Port() const { return m_port; }

 private:
  SOCKET m_socket;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// p50 of one block of round trips from a blocking client to the echo server at port.
double EchoBlock(SOCKET client, unsigned short port, unsigned size, std::vector<double>* all) {
  sockaddr_in to = To(port);
  std::vector<char> out(size, 1), in(2048);
  std::vector<double> times;
  for (int i = 0; i < kRoundTrips; ++i) {
    double start = NowUs();
    sendto(client, out.data(), static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
    if (recv(client, in.data(), static_cast<int>(in.size()), 0) <= 0)
      continue;  // lost: not a round trip
    times.push_back(NowUs() - start);
  }
  all->insert(all->end(), times.begin(), times.end());
  return Percentile(times, 0.5);
}

void EchoFigures(unsigned size) {
  unsigned short runtimePort = 0;
  int runtimeId = RegisterOnLoopback(new EchoHandler, &runtimePort);
  HandOffEcho handOff;
  WindowHandOffEcho windowHandOff;
  PlainEcho plain;
  SOCKET client = PlainSocket();
  DWORD timeout = 1000;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof timeout);
  Sleep(50);  // the registration reaches its work thread
  std::vector<double> runtimeAll, handOffAll, windowAll, plainAll;
  Ombra::Bench::Side runtime{"runtime",
                             [&] { return EchoBlock(client, runtimePort, size, &runtimeAll); }};
  Ombra::Bench::Side bare{"handoff",
                          [&] { return EchoBlock(client, handOff.Port(), size, &handOffAll); }};
  Ombra::Bench::Side windowed{
      "window_handoff", [&] { return EchoBlock(client, windowHandOff.Port(), size, &windowAll); }};
  Ombra::Bench::Side blocking{"plain",
                              [&] { return EchoBlock(client, plain.Port(), size, &plainAll); }};
  Ombra::Bench::RunInterleaved({&runtime, &bare, &windowed, &blocking}, kEchoBlocks);
  printf("echo_%u_runtime_p50_us %.1f\necho_%u_runtime_p99_us %.1f\n", size, runtime.median, size,
         Percentile(runtimeAll, 0.99));
  printf("echo_%u_handoff_p50_us %.1f\necho_%u_handoff_p99_us %.1f\n", size, bare.median, size,
         Percentile(handOffAll, 0.99));
  printf("echo_%u_window_handoff_p50_us %.1f\necho_%u_window_handoff_p99_us %.1f\n", size,
         windowed.median, size, Percentile(windowAll, 0.99));
  printf("echo_%u_plain_p50_us %.1f\necho_%u_plain_p99_us %.1f\n", size, blocking.median, size,
         Percentile(plainAll, 0.99));
  const std::string prefix = "echo_" + std::to_string(size) + "_block_ratio_vs_";
  ReportRatios(prefix + "handoff", runtime, bare);
  ReportRatios(prefix + "window_handoff", runtime, windowed);
  ReportRatios(prefix + "plain", runtime, blocking);
  closesocket(client);
  NetInterface::unregisterSocket(runtimeId);
  Sleep(50);
}

// ---- receive throughput ----
// Senders keep no more datagrams in flight than the receiving sockets' buffers hold (as
// granted by the system, read back after asking), so the figure is the receivers' speed and
// not what the system dropped. Blocks of Wirecore and of plain Winsock alternate.

std::atomic<long> g_received(0);
double g_lostShare = 0;  // the largest share of datagrams a block lost

class CountingHandler : public SocketHandler {
 public:
  void onPacketRcved(Packet*) override { g_received.fetch_add(1, std::memory_order_relaxed); }
};

int GrantedReceiveBuffer(SOCKET s) {
  int size = 0;
  int length = sizeof size;
  getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &length);
  return size;
}

// Datagrams that fit a receive buffer of this size, counting the system's own overhead
// per datagram generously.
long InFlightFor(int granted, size_t sockets) {
  const long perSocket = std::max(8L, static_cast<long>(granted) / 2048);
  return perSocket * static_cast<long>(sockets);
}

// kSenders threads send kThroughputDatagrams round-robin to the ports, never more than
// inFlight ahead of what was received; returns datagrams per second from the first send
// until the last arrived (or the receivers fell quiet) and the share that was lost.
double Blast(const std::vector<unsigned short>& ports, long inFlight, double* lost) {
  std::vector<sockaddr_in> targets;
  for (unsigned short port : ports) targets.push_back(To(port));
  g_received = 0;
  std::atomic<long> sent(0);
  std::atomic<bool> abandon(false);  // a datagram was lost: senders stop waiting for it
  double start = NowUs();
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&targets, &sent, &abandon, inFlight, t] {
      SOCKET sender = PlainSocket();
      std::vector<char> payload(kThroughputSize, 7);
      for (int i = t; i < kThroughputDatagrams; i += kSenders) {
        while (sent.load() - g_received.load() >= inFlight && !abandon.load()) SwitchToThread();
        const sockaddr_in& to = targets[i % targets.size()];
        sendto(sender, payload.data(), kThroughputSize, 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
        sent.fetch_add(1);
      }
      closesocket(sender);
    });
  }
  long last = -1;
  double lastChange = NowUs();
  while (g_received.load() < kThroughputDatagrams) {
    long now = g_received.load();
    if (now != last) {
      last = now;
      lastChange = NowUs();
    } else if (NowUs() - lastChange > kQuietMs * 1000.0) {
      if (abandon.load() && sent.load() == kThroughputDatagrams) break;
      abandon = true;
      lastChange = NowUs();
    }
    SwitchToThread();
  }
  double end = g_received.load() >= kThroughputDatagrams ? NowUs() : lastChange;
  for (std::thread& sender : senders) sender.join();
  *lost = 1.0 - static_cast<double>(g_received.load()) / kThroughputDatagrams;
  return g_received.load() / ((end - start) / 1e6);
}

double RuntimeThroughput(unsigned sockets, int* granted) {
  std::vector<int> ids;
  std::vector<unsigned short> ports;
  for (unsigned i = 0; i < sockets; ++i) {
    unsigned short port = 0;
    int platform = 0;
    ids.push_back(RegisterOnLoopback(new CountingHandler, &port, &platform));
    ports.push_back(port);
    *granted = GrantedReceiveBuffer(static_cast<SOCKET>(platform));
  }
  Sleep(50);  // registrations reach their work threads
  double lost = 0;
  double rate = Blast(ports, InFlightFor(*granted, sockets), &lost);
  g_lostShare = std::max(g_lostShare, lost);
  for (int id : ids) NetInterface::unregisterSocket(id);
  Sleep(50);
  return rate;
}

// The same work on plain Winsock: one socket is read by one thread with one blocking call
// per datagram; many are shared by 4 threads, each waiting in select over its share and
// then reading every ready socket until it is empty.
double PlainThroughput(unsigned sockets) {
  std::vector<SOCKET> all;
  std::vector<unsigned short> ports;
  for (unsigned i = 0; i < sockets; ++i) {
    all.push_back(PlainSocket());
    ports.push_back(PortOf(all.back()));
    DWORD timeout = 20;
    setsockopt(all.back(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
  }
  std::atomic<bool> done(false);
  std::vector<std::thread> readers;
  unsigned threads = std::min<unsigned>(kWorkThreads, sockets);
  for (unsigned t = 0; t < threads; ++t) {
    readers.emplace_back([&, t] {
      std::vector<char> buffer(2048);
      if (all.size() == 1) {
        while (!done) {
          if (recv(all[0], buffer.data(), 2048, 0) > 0)
            g_received.fetch_add(1, std::memory_order_relaxed);
        }
        return;
      }
      for (unsigned i = t; i < all.size(); i += threads) {
        u_long nonBlocking = 1;
        ioctlsocket(all[i], FIONBIO, &nonBlocking);
      }
      while (!done) {
        fd_set ready;
        FD_ZERO(&ready);
        for (unsigned i = t; i < all.size(); i += threads) FD_SET(all[i], &ready);
        timeval wait = {0, 20000};
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
        for (unsigned i = t; i < all.size(); i += threads) {
          if (!FD_ISSET(all[i], &ready)) continue;
          while (recv(all[i], buffer.data(), 2048, 0) > 0)
            g_received.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  double lost = 0;
  double rate = Blast(ports, InFlightFor(GrantedReceiveBuffer(all[0]), sockets), &lost);
  g_lostShare = std::max(g_lostShare, lost);
  done = true;
  for (std::thread& reader : readers) reader.join();
  for (SOCKET s : all) closesocket(s);
  return rate;
}

// ---- timer lateness ----

std::vector<double> g_lateness;
LONG g_fired = 0;
HANDLE g_allFired = nullptr;

class LatenessTimer : public TimerHandler {
 public:
  LatenessTimer(long long due, size_t index) : due(due), index(index) {}
  void onFirstExpired() override {
    g_lateness[index] = static_cast<double>(TimeUtils::Milliseconds() - due);
    if (InterlockedIncrement(&g_fired) == kTimers) SetEvent(g_allFired);
  }
  long long due;
  size_t index;
};

std::vector<double> TimerLateness() {
  g_lateness.assign(kTimers, 0);
  g_allFired = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mt19937 random(1000);
  std::vector<unsigned> ids;
  const long long kNever = 1000LL * 3600;
  for (int i = 0; i < kTimers; ++i) {
    long long delay = 100 + random() % 1000;
    long long due = TimeUtils::Milliseconds() + delay;
    ids.push_back(TimersManager::getInstance()->registerTimerHandler(delay, kNever,
                                                                     new LatenessTimer(due, i)));
  }
  // A hang guard (scaled by OMBRA_TIME_SCALE): the last timer is due after 1.1 s.
  WaitForSingleObject(g_allFired, Ombra::TestSupport::HangGuardMs(10000));
  for (unsigned id : ids) TimersManager::getInstance()->removeTimerHandler(id, false);
  CloseHandle(g_allFired);
  return g_lateness;
}

}  // namespace

// Optional argument: "echo", "recv" or "timers" runs that part alone.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  TimeUtils::Initialize();
  NetInterface::initialize();
  TimersManager::initialize();
  if (ThreadsManager::startThreads(kWorkThreads, kSocketsPerThread) != 0) {
    fprintf(stderr, "the runtime did not start\n");
    return 1;
  }
  for (unsigned size : {64u, 1200u}) {
    if (!only.empty() && only != "echo") break;
    EchoFigures(size);
  }
  for (unsigned sockets : {1u, 64u}) {
    if (!only.empty() && only != "recv") break;
    int granted = 0;
    Ombra::Bench::Side runtime{"runtime", [&] { return RuntimeThroughput(sockets, &granted); }};
    Ombra::Bench::Side plain{"plain", [&] { return PlainThroughput(sockets); }};
    Ombra::Bench::RunInterleaved({&runtime, &plain}, kRecvBlocks);
    printf("recv_%u_granted_buffer_bytes %d\nrecv_%u_lost_share_max %.4f\n", sockets, granted,
           sockets, g_lostShare);
    g_lostShare = 0;
    printf("recv_%u_runtime_per_s %.0f\nrecv_%u_plain_per_s %.0f\n", sockets, runtime.median,
           sockets, plain.median);
    ReportRatios("recv_" + std::to_string(sockets) + "_block_ratio_of_plain", runtime, plain);
  }
  if (only.empty() || only == "timers") {
    std::vector<double> lateness = TimerLateness();
    Report("timers_1000_late_p50_ms", Percentile(lateness, 0.5));
    Report("timers_1000_late_p99_ms", Percentile(lateness, 0.99));
    Report("timers_1000_late_max_ms", *std::max_element(lateness.begin(), lateness.end()));
  }

  ThreadsManager::stopThreads();
  TimersManager::destroy();
  NetInterface::destroy();
  return 0;
}
