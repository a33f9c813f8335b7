// LogicServerPeer: a scriptable logic server on loopback TCP for tests and the demo.
// Owner: a test (or LogicServerPeerMain). The script is built first, then Start() runs it on
// the peer's own thread; the destructor stops that thread and closes every socket.
// Frames are built by PeerWire, independently of the client's code.
//
//   LogicServerPeer peer;                    // listens on 127.0.0.1, free port
//   peer.Accept().Expect(0x2001).Push(0x2001, body).WaitClosed();
//   peer.Start(); connect to peer.Port(); ... peer.WaitDone(5000); EXPECT_EQ("", peer.Error());
#pragma once

#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/logicserver/PeerWire.h"

namespace Ombra {
namespace Peers {

class LogicServerPeer {
 public:
  using Bytes = std::vector<uint8_t>;

  // port 0: any free port; host: a loopback address in host byte order.
  explicit LogicServerPeer(uint16_t port = 0, uint32_t host = INADDR_LOOPBACK);
  ~LogicServerPeer();
  LogicServerPeer(const LogicServerPeer&) = delete;
  LogicServerPeer& operator=(const LogicServerPeer&) = delete;

  uint16_t Port() const { return m_port; }
  bool IsListening() const { return m_listener != INVALID_SOCKET; }

  // Script steps, run in order by Start(). Every wait for the client gives up after the step
  // time-out, a hang guard (tests/support/HangGuard.h).
  LogicServerPeer& Accept();
  LogicServerPeer& Expect(uint16_t command);  // next frame must carry command (0: any)
  LogicServerPeer& Push(uint16_t command, Bytes body = {});
  LogicServerPeer& Push(const PeerFrame& frame);
  // Sends bytes as they are, in pieces of chunk bytes (0: at once) with delayMs between.
  LogicServerPeer& SendRaw(Bytes bytes, size_t chunk = 0, unsigned delayMs = 0);
  LogicServerPeer& Delay(unsigned ms);
  // Sends the frame again and again, as fast as the client takes it, for ms milliseconds.
  LogicServerPeer& Flood(uint16_t command, Bytes body, unsigned ms);
  LogicServerPeer& Close();       // closes the client socket
  LogicServerPeer& WaitClosed();  // reads frames until the client closes
  // Until the client closes: answers each frame by the rules of On() (each answer after its
  // delayMs), or echoes it back.
  LogicServerPeer& Serve();
  LogicServerPeer& On(uint16_t command, std::vector<PeerFrame> answers);
  LogicServerPeer& EchoAll();
  LogicServerPeer& Repeat();  // last step: runs the script again from the start, until stopped
  LogicServerPeer& StepTimeout(unsigned ms);

  void Start();
  // The waits of the test's thread, each with a hang guard (tests/support/HangGuard.h).
  bool WaitDone(unsigned timeoutMs);  // true when the script ended (with or without error)
  std::string Error();                // empty when every step succeeded
  // Every frame the client sent, with the time the peer's thread read it (readAtMs): times of
  // arrival that no lateness of the test's own thread can shift.
  std::vector<PeerFrame> Received();
  bool WaitReceived(size_t count, unsigned timeoutMs);

 private:
  using Step = std::function<bool()>;
  void Run();
  bool Fail(const std::string& message);
  bool SendAll(const uint8_t* bytes, size_t length);
  // Reads the next frame; false on time-out, close or malformed bytes (closed set on close).
  bool ReadFrame(PeerFrame* frame, bool* closed);
  bool WaitReadable(SOCKET s);  // within the step time-out
  void Wait(unsigned ms);       // sleeps, but ends early when the peer is stopped
  void Record(const PeerFrame& frame);
  void CloseClient();

  uint16_t m_port = 0;
  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_client = INVALID_SOCKET;  // peer thread only
  Bytes m_pending;                   // peer thread only: received bytes not yet framed
  uint64_t m_lastReadAtMs = 0;       // peer thread only: when the last bytes were read
  std::vector<Step> m_steps;
  std::map<uint16_t, std::vector<PeerFrame>> m_rules;
  bool m_echo = false;
  bool m_repeat = false;
  unsigned m_stepTimeoutMs = 10000;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_done = false;                // Protected by m_lock.
  std::string m_error;                // Protected by m_lock.
  std::vector<PeerFrame> m_received;  // Protected by m_lock.
};

// The text of a Config\LogicServer.xml that names one server, id, on 127.0.0.1 at port: what a
// program folder needs for Room.dll's own pool to reach a peer there.
inline std::string ServerTableXml(int id, uint16_t port, const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n  <Server ID=\"" +
         std::to_string(id) + "\" IP=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\" Name=\"" +
         name + "\"/>\n</Servers>\n";
}

}  // namespace Peers
}  // namespace Ombra
