// Helpers of the runtime's tests: events and counters to wait on, the runtime started
// and stopped in the order its users follow, and a plain Winsock peer on loopback.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "netruntime/Wirecore.h"
#include "tests/support/HangGuard.h"

namespace wiretest {

using Ombra::TestSupport::HangGuardMs;

// ms, idle: the hang guard of a wait for what the runtime does (scaled by OMBRA_TIME_SCALE);
// the tests' waits take milliseconds.
const DWORD kPatience = 10000;

struct Event {
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  void Set() { SetEvent(handle); }
  void Reset() { ResetEvent(handle); }
  // Waits for the event; guardMs only guards against a hang.
  bool WaitFor(DWORD guardMs = kPatience) {
    return WaitForSingleObject(handle, HangGuardMs(guardMs)) == WAIT_OBJECT_0;
  }
  // Whether the event is set within a window of ms, taken as it is: for what must not happen.
  bool SetWithin(DWORD ms) { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
  bool IsSet() { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }
  HANDLE handle;
};

// Counts occurrences; Take waits until n more have happened.
struct Counter {
  Counter() : handle(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)) {}
  ~Counter() { CloseHandle(handle); }
  void Add() {
    ReleaseSemaphore(handle, 1, nullptr);
    InterlockedIncrement(&total);
  }
  // Waits for n more; guardMs (each) only guards against a hang.
  bool Take(int n = 1, DWORD guardMs = kPatience) { return TakeWithin(n, HangGuardMs(guardMs)); }
  // Whether n more happen, each within a window of ms taken as it is.
  bool TakeWithin(int n, DWORD ms) {
    for (int i = 0; i < n; ++i) {
      if (WaitForSingleObject(handle, ms) != WAIT_OBJECT_0) return false;
    }
    return true;
  }
  HANDLE handle;
  volatile LONG total = 0;
};

// The runtime as its users start it, stopped in the required order.
class Runtime {
 public:
  Runtime(unsigned workThreads, unsigned socketsPerThread) {
    TimeUtils::Initialize();
    NetInterface::initialize();
    TimersManager::initialize();
    started = ThreadsManager::startThreads(workThreads, socketsPerThread);
  }
  ~Runtime() { Stop(); }
  void Stop() {
    if (stopped) return;
    stopped = true;
    ThreadsManager::stopThreads();
    TimersManager::destroy();
    NetInterface::destroy();
  }
  int started = -1;
  bool stopped = false;
};

inline unsigned Loopback() { return htonl(INADDR_LOOPBACK); }

inline unsigned short PortOf(SOCKET s) {
  sockaddr_in address = {};
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return address.sin_port;
}

// A blocking Winsock socket on loopback, independent of the runtime.
class RawPeer {
 public:
  RawPeer() {
    s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Loopback();
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
    DWORD timeout = HangGuardMs(kPatience);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    int size = 1 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  }
  ~RawPeer() { closesocket(s); }
  unsigned short Port() { return PortOf(s); }
  int SendTo(unsigned short port, const std::vector<unsigned char>& bytes) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Loopback();
    to.sin_port = port;
    return sendto(s, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                  reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // One datagram, or an empty vector after the hang guard gave up.
  std::vector<unsigned char> Receive() {
    std::vector<unsigned char> buffer(65536);
    int n = recv(s, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    buffer.resize(n > 0 ? n : 0);
    return buffer;
  }
  SOCKET s;
};

// What a LoggingHandler saw; it outlives the handler, which the runtime deletes.
struct SocketLog {
  std::mutex lock;
  std::vector<std::vector<unsigned char>> payloads;  // guarded by lock
  std::vector<int> workThreads;                      // guarded by lock
  std::vector<unsigned short> senderPorts;           // guarded by lock
  Counter received, sent, dataSent, failed, closed;
  Event deleted;

  std::vector<std::vector<unsigned char>> Payloads() {
    std::lock_guard<std::mutex> guard(lock);
    return payloads;
  }
  std::vector<int> WorkThreads() {
    std::lock_guard<std::mutex> guard(lock);
    return workThreads;
  }
};

// Logs into a log that it shares: the runtime deletes a handler still registered when it stops,
// which may be after the test's own hold on the log went.
class LoggingHandler : public SocketHandler {
 public:
  explicit LoggingHandler(std::shared_ptr<SocketLog> log) : log(std::move(log)) {}
  ~LoggingHandler() override { log->deleted.Set(); }
  void onPacketRcved(Packet* packet) override {
    {
      std::lock_guard<std::mutex> guard(log->lock);
      const unsigned char* bytes = packet->getPacketContent();
      log->payloads.emplace_back(bytes, bytes + packet->getPacketLen());
      BaseThread* thread = BaseThread::GetCurrent();
      log->workThreads.push_back(thread ? static_cast<int>(thread->GetSeqNo()) : -1);
      unsigned ip = 0;
      unsigned short port = 0;
      packet->getRemoteAddr(ip, port);
      log->senderPorts.push_back(port);
    }
    log->received.Add();
  }
  void onPacketSent(Packet*) override { log->sent.Add(); }
  void onDataSent(unsigned) override { log->dataSent.Add(); }
  void onSendingFailed(Packet* packet) override {
    packet->RemoveReference();
    log->failed.Add();
  }
  void onClosed() override { log->closed.Add(); }

 private:
  std::shared_ptr<SocketLog> log;
};

// Registers handler for a runtime socket on loopback; its port (network byte order) goes to
// *port. The id, or the negative code of a refusal (the handler then stays the caller's).
inline int RegisterOnLoopback(SocketHandler* handler, unsigned short* port,
                              unsigned receiveLength = 2048) {
  int platform = 0;
  const int id = NetInterface::registerSocketHandler(Loopback(), 0, handler, &platform,
                                                     receiveLength, 1 << 20, 1 << 20);
  if (id >= 0) *port = PortOf(static_cast<SOCKET>(platform));
  return id;
}

// A runtime socket on loopback with a LoggingHandler; port in network byte order.
struct LoggedSocket {
  int Register(unsigned receiveLength = 2048) {
    LoggingHandler* handler = new LoggingHandler(sharedLog);
    id = RegisterOnLoopback(handler, &port, receiveLength);
    if (id < 0) delete handler;  // a refused handler stays the caller's
    return id;
  }
  std::shared_ptr<SocketLog> sharedLog = std::make_shared<SocketLog>();
  SocketLog& log = *sharedLog;
  int id = -1;
  unsigned short port = 0;
};

// Counts its deletions, to see a packet freed exactly once.
struct CountedPacket : Packet {
  CountedPacket(unsigned length, Counter* deletions) : Packet(0, length), deletions(deletions) {}
  ~CountedPacket() override { deletions->Add(); }
  Counter* deletions;
};

}  // namespace wiretest
