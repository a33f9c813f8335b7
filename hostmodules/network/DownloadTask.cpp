/*
 * Runs one download on its worker thread. Transfer connects, sends the GET with the size of an
 * existing ".part" file as the resume offset, and reads until the response head parses. It then
 * checks the status and the range and hands the body plan to ReceiveBody, which writes into the
 * ".part" file; the file is renamed once the body is whole. Reports go through m_sink: progress at
 * most every kProgressPeriodMs, then one final report from Run unless the stop event is set. Read
 * and WaitFor share m_chunk and m_timedOut. The destructor keeps its order: stop, join, close the
 * socket, WSACleanup.
 */
#include "hostmodules/network/DownloadTask.h"

#include <vector>

#include "hostmodules/network/HttpResponse.h"
#include "hostmodules/network/SocketStart.h"

namespace Ombra {
namespace Network {
namespace {

constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kIdleTimeoutMs = 60000;       // no byte for this long ends the transfer
constexpr ULONGLONG kProgressPeriodMs = 100;  // at most ten progress reports a second
constexpr int kBodyChunk = 64 * 1024;

DownloadReport Error(int code, int64_t a = 0, int64_t b = 0) {
  return {DownloadReport::kError, code, a, b};
}

}  // namespace

CDownloadTask::CDownloadTask(DownloadRequest request, Sink sink)
    : m_request(std::move(request)), m_sink(std::move(sink)) {}

CDownloadTask::~CDownloadTask() {
  // Setting the stop event wakes a WaitFor on the worker at once, so the join does not wait out a
  // connect or idle time-out.
  if (m_stopEvent) SetEvent(m_stopEvent.Get());
  if (m_thread.joinable()) m_thread.join();
  // Closed only after the join, so the worker never calls into a socket that is already closed.
  m_socket.Close();  // before WSACleanup
  if (m_winsockStarted) WSACleanup();
}

bool CDownloadTask::Start() {
  return StartWorker(&m_winsockStarted, &m_stopEvent, &m_netEvent, &m_thread, [this] { Run(); });
}

void CDownloadTask::Run() {
  const DownloadReport report = Transfer();
  // Once the destructor has set the stop event, the final report of a cancelled task never reaches
  // the sink.
  if (WaitForSingleObject(m_stopEvent.Get(), 0) == WAIT_OBJECT_0)
    return;  // cancelled: nothing more is told
  m_sink(report);
}

bool CDownloadTask::WaitFor(long networkEvent, DWORD timeoutMs, bool* timedOut) {
  *timedOut = false;
  HANDLE handles[] = {m_stopEvent.Get(), m_netEvent.Get()};
  // With FALSE the lowest signalled index is returned, so a stop wins over a network event that
  // fired at the same time.
  const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
  if (woke == WAIT_TIMEOUT) *timedOut = true;
  // True only for the network event; a stop returns false with timedOut left false.
  return woke == WAIT_OBJECT_0 + 1;
}

bool CDownloadTask::ConnectSocket(int* error) {
  const int result = StartConnect(m_request.host, m_request.port, m_netEvent.Get(),
                                  FD_CONNECT | FD_READ | FD_CLOSE, false, &m_socket);
  if (result != 0) {
    *error = result == kConnectUnresolved ? WSAHOST_NOT_FOUND : result;
    return false;
  }
  bool timedOut = false;
  if (!WaitFor(FD_CONNECT, kConnectTimeoutMs, &timedOut)) {
    *error = timedOut ? WSAETIMEDOUT : 0;
    return false;
  }
  WSANETWORKEVENTS events = {};
  // Enumerating clears the recorded events and resets m_netEvent, so an FD_READ that arrived
  // together with the connect notice would otherwise be lost.
  WSAEnumNetworkEvents(m_socket.Get(), m_netEvent.Get(), &events);
  if ((events.lNetworkEvents & FD_CONNECT) && events.iErrorCode[FD_CONNECT_BIT] != 0) {
    *error = events.iErrorCode[FD_CONNECT_BIT];
    return false;
  }
  SetEvent(m_netEvent.Get());  // data may have come with the connect notice
  return true;
}

bool CDownloadTask::SendAll(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const int sent =
        send(m_socket.Get(), bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
      Sleep(1);  // a request head fills no send buffer; this is only a guard
      continue;
    }
    at += static_cast<size_t>(sent);
  }
  return true;
}

int CDownloadTask::Read() {
  for (;;) {
    // Always reads into the start of m_chunk, overwriting what the previous call left there.
    const int got = recv(m_socket.Get(), reinterpret_cast<char*>(m_chunk.data()), kBodyChunk, 0);
    if (got >= 0) return got;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    // WaitFor resets m_timedOut first, so after any -1 it tells a time-out apart from a stop or a
    // socket error.
    if (!WaitFor(FD_READ, kIdleTimeoutMs, &m_timedOut)) return -1;
  }
}

DownloadReport CDownloadTask::Transfer() {
  const std::wstring temp = m_request.localPath + L".part";
  int64_t have = 0;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (m_request.resume && GetFileAttributesExW(temp.c_str(), GetFileExInfoStandard, &attributes)) {
    // have stays 0 when resume is off or no ".part" file exists, so the request asks for the whole
    // file.
    have = (static_cast<int64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  }
  int error = 0;
  if (!ConnectSocket(&error))
    return Error(error == WSAETIMEDOUT ? kDownloadTimedOut : kDownloadConnectFailed, error);
  if (!SendAll(BuildGetRequest(m_request.hostHeader, m_request.path, have))) {
    return Error(kDownloadConnectFailed, WSAGetLastError());
  }
  m_chunk.resize(kBodyChunk);
  std::vector<uint8_t> headBytes;
  ResponseHead head;
  for (;;) {
    const int got = Read();
    if (got < 0)
      return Error(m_timedOut ? kDownloadTimedOut : kDownloadConnectFailed, WSAGetLastError());
    // The stream ended before the head was complete.
    if (got == 0) return Error(kDownloadBadResponse);
    // Bytes gather across reads, so a head split over several packets still parses; body bytes
    // that came with the head stay behind it.
    headBytes.insert(headBytes.end(), m_chunk.begin(), m_chunk.begin() + got);
    const HeadResult r = ParseResponseHead(headBytes.data(), headBytes.size(), &head);
    if (r == HeadResult::kMalformed) return Error(kDownloadBadResponse);
    if (r == HeadResult::kComplete) break;
  }
  // Any other status becomes the error code itself, with have as detail; for example 404 with a =
  // 0.
  if (head.status != 200 && head.status != 206) return Error(head.status, have);
  if (head.otherCoding) return Error(kDownloadUnsupported);
  BodyPlan plan;
  // Example: with have = 1000, an answer of 206, range 1000-1999/5000 and Content-Length 1000
  // gives expected 1000, offset 1000 and total 5000.
  plan.total = head.chunked ? -1 : head.contentLength;  // a transfer coding overrides the length
  plan.expected = plan.total;
  if (head.status == 206) {
    if (!head.hasRange || head.rangeFirst != have) return Error(kDownloadBadResponse);
    const int64_t rangeLength = head.rangeLast - head.rangeFirst + 1;
    // Only checked when a length was announced; a chunked body leaves expected at -1 until the
    // range sets it.
    if (plan.expected >= 0 && plan.expected != rangeLength) return Error(kDownloadBadResponse);
    plan.expected = rangeLength;
    plan.offset = have;
    plan.total = head.rangeTotal;
  }
  plan.chunked = head.chunked;
  headBytes.erase(headBytes.begin(), headBytes.begin() + static_cast<ptrdiff_t>(head.headLength));
  const DownloadReport result = ReceiveBody(temp, plan, headBytes);
  if (result.kind != DownloadReport::kComplete) return result;
  if (!MoveFileExW(temp.c_str(), m_request.localPath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    return Error(kDownloadFileError, GetLastError());
  }
  // When the total is unknown it is reported as the bytes held, so the last progress report shows
  // the file as full.
  m_sink({DownloadReport::kProgress, 0, result.a, plan.total < 0 ? result.a : plan.total});
  return result;
}

DownloadReport CDownloadTask::ReceiveBody(const std::wstring& temp, const BodyPlan& plan,
                                          const std::vector<uint8_t>& first) {
  // Closed when this returns, before the caller renames the file.
  const Client::Utility::CScopedHandle owned(CreateFileW(
      temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!owned) return Error(kDownloadFileError, GetLastError());
  const HANDLE file = owned.Get();
  LARGE_INTEGER position;
  position.QuadPart = plan.offset;
  // The file is cut at the offset: a fresh download (offset 0) empties an old ".part" file, and a
  // resume drops anything past have.
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return Error(kDownloadFileError, GetLastError());
  }
  int64_t received = 0;
  ULONGLONG lastReport = 0;
  auto write = [&](const uint8_t* bytes, size_t length) -> bool {
    // Example: with expected 1000 and received 900, a chunk of 300 bytes is cut to 100.
    if (plan.expected >= 0 && static_cast<int64_t>(length) > plan.expected - received) {
      length =
          static_cast<size_t>(plan.expected - received);  // ignore bytes past the announced body
    }
    DWORD written = 0;
    if (length > 0 && (!WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) ||
                       written != length)) {
      return false;
    }
    received += static_cast<int64_t>(length);
    const ULONGLONG now = GetTickCount64();
    // lastReport starts at 0, so the first write always reports.
    if (now - lastReport >= kProgressPeriodMs) {
      lastReport = now;
      m_sink({DownloadReport::kProgress, 0, plan.offset + received, plan.total});
    }
    return true;
  };
  CChunkedDecoder decoder;
  std::vector<uint8_t> decoded;
  bool lastChunk = false;
  // Writes what arrived; an error report when the bytes or the file fail.
  auto consume = [&](const uint8_t* bytes, size_t length, DownloadReport* failure) -> bool {
    if (!plan.chunked) {
      if (write(bytes, length)) return true;
      *failure = Error(kDownloadFileError, GetLastError());
      return false;
    }
    decoded.clear();
    const CChunkedDecoder::Result r = decoder.Feed(bytes, length, &decoded);
    if (r == CChunkedDecoder::Result::kMalformed) {
      *failure = Error(kDownloadBadResponse);
      return false;
    }
    lastChunk = r == CChunkedDecoder::Result::kDone;
    if (write(decoded.data(), decoded.size())) return true;
    *failure = Error(kDownloadFileError, GetLastError());
    return false;
  };
  // This is the default failure; consume overwrites it when bytes or the file fail.
  DownloadReport failure = Error(kDownloadCut);
  if (!consume(first.data(), first.size(), &failure)) return failure;
  // The loop ends at the last chunk, at the announced length, or when the stream ends (the break
  // below).
  while (!lastChunk && (plan.expected < 0 || received < plan.expected)) {
    const int got = Read();
    if (got < 0)
      return Error(m_timedOut ? kDownloadTimedOut : kDownloadCut, plan.offset + received,
                   plan.total);
    if (got == 0) break;
    if (!consume(m_chunk.data(), static_cast<size_t>(got), &failure)) return failure;
  }
  // A chunked body needs the decoder's end marker, and a plain body of unknown length is whole
  // only at the end of the stream. Example: expected 1000 and 800 received gives kDownloadCut with
  // a = offset + 800.
  const bool whole = plan.chunked ? lastChunk && (plan.expected < 0 || received == plan.expected)
                                  : plan.expected < 0 || received == plan.expected;
  if (!whole) return Error(kDownloadCut, plan.offset + received, plan.total);
  // a is the size of the file now held, counted from its start.
  return {DownloadReport::kComplete, 0, plan.offset + received, 0};
}

}  // namespace Network
}  // namespace Ombra
