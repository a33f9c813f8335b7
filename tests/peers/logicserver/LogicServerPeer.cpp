/*
 * Script methods such as Accept, Expect, Push and Serve do no I/O themselves: each appends a
 * closure to m_steps, and Start runs Run on the peer's thread, which executes the closures in
 * order, stops at the first that returns false and, after Repeat, starts the list over. The steps
 * share one client socket and the m_pending buffer, which only that thread touches. Errors,
 * received frames and completion pass through m_lock and m_changed, so the test's thread can call
 * WaitDone, WaitReceived, Error and Received. Every blocking wait is cut into kPollSliceMs slices,
 * so the destructor's m_stop ends it within about one slice.
 */
#include "tests/peers/logicserver/LogicServerPeer.h"

#include "tests/peers/PeerSockets.h"
#include "tests/support/HangGuard.h"

#include <chrono>

namespace Ombra {
namespace Peers {
namespace {

// A wait of 10000 ms is polled as 200 slices of 50 ms, and a stop is seen at the end of the
// current slice.
constexpr unsigned kPollSliceMs = 50;      // how often a blocked step looks at the stop flag
// A 24-byte header with a 10-byte body gives a 34-byte frame, so one burst is 8704 bytes sent
// after a single writability check.
constexpr size_t kFloodBurstFrames = 256;  // frames of a flood handed to one send

// True when s can take more bytes within ms milliseconds.
bool WritableWithin(SOCKET s, unsigned ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // The wait is split into seconds and microseconds, so 1250 ms becomes 1 s and 250000 us. Winsock
  // ignores select's first argument, so 0 is passed.
  timeval wait = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  return select(0, nullptr, &set, nullptr, &wait) > 0;
}

}  // namespace

// WSAStartup comes before any socket call. ListenOnLoopback is given &m_port to fill, and Port
// returns that value, which is how a caller learns the port when 0 asked for any free one.
LogicServerPeer::LogicServerPeer(uint16_t port, uint32_t host) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  m_listener = ListenOnLoopback(port, &m_port, host);
}

// The stop flag is set before the join, so a step in a polled wait or in Serve returns. Sockets
// are closed only after the thread has ended, because that thread uses m_client without the lock.
LogicServerPeer::~LogicServerPeer() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  CloseClient();
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  WSACleanup();
}

// The previous client is closed first, so a repeated script accepts a fresh connection on each
// pass. m_pending is cleared so that bytes left from an old connection are never framed as the new
// client's.
LogicServerPeer& LogicServerPeer::Accept() {
  m_steps.push_back([this] {
    CloseClient();
    if (!WaitReadable(m_listener)) return Fail("no client connected");
    m_client = accept(m_listener, nullptr, nullptr);
    if (m_client == INVALID_SOCKET) return Fail("accept failed");
    BOOL noDelay = TRUE;
    setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof(noDelay));
    m_pending.clear();
    return true;
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::Expect(uint16_t command) {
  m_steps.push_back([this, command] {
    PeerFrame frame;
    bool closed = false;
    if (!ReadFrame(&frame, &closed))
      return Fail(closed ? "client closed before a frame" : "no frame arrived");
    // ReadFrame has already recorded the frame before this check, so a mismatched frame still
    // appears in Received.
    if (command != 0 && frame.command != command) {
      return Fail("expected command " + std::to_string(command) + ", got " +
                  std::to_string(frame.command));
    }
    return true;
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::Push(uint16_t command, Bytes body) {
  PeerFrame frame;
  frame.command = command;
  frame.body = std::move(body);
  return Push(frame);
}

// The bytes are built once, while the script is written, and captured by value, so every repeat of
// the script sends the same frame. Fail runs only when SendAll returns false.
LogicServerPeer& LogicServerPeer::Push(const PeerFrame& frame) {
  Bytes bytes = BuildFrame(frame);
  m_steps.push_back(
      [this, bytes] { return SendAll(bytes.data(), bytes.size()) || Fail("send failed"); });
  return *this;
}

LogicServerPeer& LogicServerPeer::SendRaw(Bytes bytes, size_t chunk, unsigned delayMs) {
  m_steps.push_back([this, bytes, chunk, delayMs] {
    // With chunk 0 the whole buffer is one piece. With 10 bytes and chunk 4 the pieces are 4, 4
    // and 2, and a delay comes before the second and the third. Sleep, unlike Wait, does not check
    // m_stop.
    const size_t piece = chunk == 0 ? bytes.size() : chunk;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      if (at > 0 && delayMs > 0) Sleep(delayMs);
      const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
      if (!SendAll(bytes.data() + at, n)) return Fail("send failed");
    }
    return true;
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::Delay(unsigned ms) {
  m_steps.push_back([this, ms] {
    Wait(ms);
    return true;
  });
  return *this;
}

void LogicServerPeer::Wait(unsigned ms) {
  // The wait is rounded up to whole slices: 120 ms sleeps three slices, 150 ms in all, and 0 does
  // not sleep at all.
  for (unsigned waited = 0; waited < ms && !m_stop; waited += kPollSliceMs) Sleep(kPollSliceMs);
}

LogicServerPeer& LogicServerPeer::Flood(uint16_t command, Bytes body, unsigned ms) {
  PeerFrame frame;
  frame.command = command;
  frame.body = std::move(body);
  const Bytes one = BuildFrame(frame);
  Bytes burst;
  for (size_t i = 0; i < kFloodBurstFrames; ++i) burst.insert(burst.end(), one.begin(), one.end());
  m_steps.push_back([this, burst, ms] {
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right even if GetTickCount wraps during the
    // flood.
    while (GetTickCount() - start < ms && !m_stop) {
      // A client that stops reading holds the flood here, not in a send that never returns.
      if (!WritableWithin(m_client, kPollSliceMs)) continue;
      if (!SendAll(burst.data(), burst.size())) return Fail("send failed");
    }
    return true;
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::Close() {
  m_steps.push_back([this] {
    CloseClient();
    return true;
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::WaitClosed() {
  m_steps.push_back([this] {
    for (;;) {
      PeerFrame frame;
      bool closed = false;
      // Every frame read is recorded and skipped. Only closed makes the step succeed; a time-out
      // or a stop fails it.
      if (ReadFrame(&frame, &closed)) continue;
      return closed || Fail("client did not close");
    }
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::Serve() {
  m_steps.push_back([this] {
    for (;;) {
      PeerFrame frame;
      bool closed = false;
      // A time-out is treated as idleness, not failure. This lambda returns true on every path, so
      // Serve ends only on close, stop or a failed send, and never fails the script itself.
      if (!ReadFrame(&frame, &closed)) {
        if (closed || m_stop) return true;
        continue;  // idle: keep serving
      }
      // Echo takes precedence over the rules. A frame whose command has no rule is recorded and
      // gets no answer.
      if (m_echo) {
        Bytes bytes = BuildFrame(frame);
        if (!SendAll(bytes.data(), bytes.size())) return true;
        continue;
      }
      auto rule = m_rules.find(frame.command);
      if (rule == m_rules.end()) continue;
      for (const PeerFrame& answer : rule->second) {
        Wait(answer.delayMs);
        Bytes bytes = BuildFrame(answer);
        if (!SendAll(bytes.data(), bytes.size())) return true;
      }
    }
  });
  return *this;
}

LogicServerPeer& LogicServerPeer::On(uint16_t command, std::vector<PeerFrame> answers) {
  // A later On for the same command replaces that command's answers instead of adding to them.
  m_rules[command] = std::move(answers);
  return *this;
}

LogicServerPeer& LogicServerPeer::EchoAll() {
  m_echo = true;
  return *this;
}

LogicServerPeer& LogicServerPeer::Repeat() {
  m_repeat = true;
  return *this;
}

LogicServerPeer& LogicServerPeer::StepTimeout(unsigned ms) {
  m_stepTimeoutMs = ms;
  return *this;
}

// Call this only once. Assigning to a std::thread that is still joinable terminates the program.
void LogicServerPeer::Start() { m_thread = std::thread(&LogicServerPeer::Run, this); }

void LogicServerPeer::Run() {
  do {
    for (const Step& step : m_steps) {
      if (m_stop) break;
      if (!step()) {
        // Clearing the flag stops a failed script from being run again.
        m_repeat = false;
        break;
      }
    }
  } while (m_repeat && !m_stop);
  // m_done is set under the lock before the notify, so a waiter's predicate cannot miss it.
  std::lock_guard<std::mutex> guard(m_lock);
  m_done = true;
  m_changed.notify_all();
}

bool LogicServerPeer::WaitDone(unsigned timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  // The predicate also covers a script that ended before the wait began, as well as spurious
  // wakeups.
  return m_changed.wait_for(guard, std::chrono::milliseconds(TestSupport::HangGuardMs(timeoutMs)),
                            [this] { return m_done; });
}

std::string LogicServerPeer::Error() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_error;
}

std::vector<PeerFrame> LogicServerPeer::Received() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_received;
}

bool LogicServerPeer::WaitReceived(size_t count, unsigned timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  // m_received is never cleared, so count includes the frames of every client and every repeat
  // since Start.
  return m_changed.wait_for(guard, std::chrono::milliseconds(TestSupport::HangGuardMs(timeoutMs)),
                            [this, count] { return m_received.size() >= count; });
}

bool LogicServerPeer::Fail(const std::string& message) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Only the first message is kept, so the root cause is not overwritten by the failures it
  // triggers.
  if (m_error.empty()) m_error = message;
  return false;
}

void LogicServerPeer::Record(const PeerFrame& frame) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_received.push_back(frame);
  m_changed.notify_all();
}

bool LogicServerPeer::SendAll(const uint8_t* bytes, size_t length) {
  // send may take fewer bytes than asked, so the loop continues from where it stopped. A return of
  // 0 or SOCKET_ERROR ends it with false.
  while (length > 0) {
    const int sent =
        send(m_client, reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0);
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool LogicServerPeer::WaitReadable(SOCKET s) {
  const unsigned guardMs = TestSupport::HangGuardMs(m_stepTimeoutMs);
  // Only slices are counted, so the guard measures time spent waiting for readability, not time
  // spent in other steps.
  for (unsigned waited = 0; waited < guardMs && !m_stop; waited += kPollSliceMs) {
    if (ReadableWithin(s, kPollSliceMs)) return true;
  }
  return false;
}

bool LogicServerPeer::ReadFrame(PeerFrame* frame, bool* closed) {
  *closed = false;
  for (;;) {
    const int used = Peers::ReadFrame(m_pending.data(), m_pending.size(), frame);
    if (used < 0) {
      // Nothing after a malformed frame can be trusted: end this client.
      m_pending.clear();
      CloseClient();
      *closed = true;
      return Fail("client sent a malformed frame");
    }
    if (used > 0) {
      // Frames are taken as soon as they are whole, and more is read only when none is: the
      // last bytes of a whole frame came with the last read.
      frame->readAtMs = m_lastReadAtMs;
      m_pending.erase(m_pending.begin(), m_pending.begin() + used);
      Record(*frame);
      return true;
    }
    // After a Close step or a malformed frame the socket is already gone, so this reports a close
    // without calling recv.
    if (m_client == INVALID_SOCKET) {
      *closed = true;
      return false;
    }
    // On a time-out or a stop, closed stays false, which is how callers tell those cases apart
    // from a close.
    if (!WaitReadable(m_client)) return false;
    char chunk[16384];
    const int got = recv(m_client, chunk, sizeof(chunk), 0);
    // 0 is an orderly close and a negative value is an error; both are reported as closed.
    if (got <= 0) {
      *closed = true;
      return false;
    }
    m_lastReadAtMs = GetTickCount64();
    m_pending.insert(m_pending.end(), chunk, chunk + got);
  }
}

void LogicServerPeer::CloseClient() {
  // Resetting to INVALID_SOCKET makes a second call, including the destructor's, do nothing.
  if (m_client != INVALID_SOCKET) {
    closesocket(m_client);
    m_client = INVALID_SOCKET;
  }
}

}  // namespace Peers
}  // namespace Ombra
