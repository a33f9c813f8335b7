// CDownloadTask: one HTTP/1.1 GET of one file, on a worker thread of its own.
// Owner: CHttpDownloader, on its creating thread; the destructor cancels and joins the thread.
// The thread writes to "<local>.part", resumes it with Range when asked, renames it to the
// local name when the whole body arrived, and reports through the sink (any thread).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "utility/ScopedHandle.h"
#include "utility/ScopedSocket.h"

namespace Ombra {
namespace Network {

// Error codes besides HTTP statuses (which are 100-599); see README.md.
constexpr int kDownloadConnectFailed = 1001;  // a: Winsock error
constexpr int kDownloadBadResponse = 1002;    // the answer is not readable HTTP, or the wrong range
constexpr int kDownloadCut = 1003;            // a: bytes of the file held, b: bytes expected
constexpr int kDownloadFileError = 1004;      // a: Win32 error
constexpr int kDownloadTimedOut = 1005;
constexpr int kDownloadUnsupported = 1006;  // a transfer coding other than chunked

struct DownloadRequest {
  std::wstring host;  // name of the server
  uint16_t port = 80;
  std::string hostHeader;
  std::string path;  // encoded absolute path
  std::wstring localPath;
  bool resume = false;
};

struct DownloadReport {
  enum Kind { kProgress, kComplete, kError } kind;
  int code;   // kError
  int64_t a;  // kProgress: done; kError: detail
  int64_t b;  // kProgress: total (-1 unknown); kError: detail
};

class CDownloadTask {
 public:
  using Sink = std::function<void(const DownloadReport&)>;

  CDownloadTask(DownloadRequest request, Sink sink);
  ~CDownloadTask();
  CDownloadTask(const CDownloadTask&) = delete;
  CDownloadTask& operator=(const CDownloadTask&) = delete;

  bool Start();

 private:
  void Run();
  // Where the body goes: file offset, bytes announced (-1 unknown), file size (-1 unknown).
  struct BodyPlan {
    int64_t offset = 0;
    int64_t expected = -1;
    int64_t total = -1;
    bool chunked = false;
  };
  DownloadReport Transfer();
  DownloadReport ReceiveBody(const std::wstring& temp, const BodyPlan& plan,
                             const std::vector<uint8_t>& first);
  // Reads what is there into m_chunk; 0 at the end of the stream, -1 on error, stop or time-out.
  int Read();
  bool ConnectSocket(int* error);
  // Waits until the socket is readable; false on stop or time-out (timedOut set).
  bool WaitFor(long networkEvent, DWORD timeoutMs, bool* timedOut);
  bool SendAll(const std::string& bytes);

  DownloadRequest m_request;
  Sink m_sink;
  Client::Utility::CScopedHandle m_stopEvent;  // manual reset: Cancel stops the thread
  Client::Utility::CScopedHandle m_netEvent;   // the socket's network events
  Client::Utility::CScopedSocket m_socket;
  bool m_winsockStarted = false;
  std::thread m_thread;
  std::vector<uint8_t> m_chunk;  // worker thread only
  bool m_timedOut = false;       // worker thread only: the last Read gave up for lack of bytes
};

}  // namespace Network
}  // namespace Ombra
