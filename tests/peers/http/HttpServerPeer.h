// HttpServerPeer: a small HTTP/1.1 file server on loopback for download tests.
// Owner: a test. It listens from construction and serves on its own thread (one more thread
// per connection); the destructor stops and joins them all. Files and behaviours may be set
// at any time. Answers: 200, 206 for "Range: bytes=N-" or "bytes=N-M", 404, 416, and on
// demand a slow body, a body cut after some bytes, or a raw answer.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ombra {
namespace Peers {

// How the server answers for one file.
struct HttpBehaviour {
  size_t chunk = 0;          // body written in pieces of this size (0: at once)
  unsigned delayMs = 0;      // pause before each piece
  int64_t dropAfter = -1;    // close the connection after this many body bytes
  bool ignoreRange = false;  // answer 200 with the whole file even when a range was asked
  std::string rawAnswer;     // when set, sent instead of any answer (then closed)
};

class HttpServerPeer {
 public:
  using Bytes = std::vector<uint8_t>;

  using Behaviour = HttpBehaviour;

  struct Request {
    std::string method;
    std::string path;
    std::string range;  // the Range header's value, empty when absent
    std::string host;
  };

  HttpServerPeer();
  ~HttpServerPeer();
  HttpServerPeer(const HttpServerPeer&) = delete;
  HttpServerPeer& operator=(const HttpServerPeer&) = delete;

  uint16_t Port() const { return m_port; }
  void AddFile(const std::string& path, Bytes content) {
    AddFile(path, std::move(content), Behaviour());
  }
  void AddFile(const std::string& path, Bytes content, Behaviour behaviour);
  std::vector<Request> Requests();

 private:
  struct File {
    Bytes content;
    Behaviour behaviour;
  };
  void AcceptLoop();
  void Serve(SOCKET client);
  bool SendAll(SOCKET s, const char* bytes, size_t length);

  uint16_t m_port = 0;
  SOCKET m_listener = INVALID_SOCKET;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptor;

  std::mutex m_lock;
  std::map<std::string, File> m_files;  // Protected by m_lock.
  std::vector<Request> m_requests;      // Protected by m_lock.
  std::vector<std::thread> m_workers;   // Protected by m_lock.
};

}  // namespace Peers
}  // namespace Ombra
