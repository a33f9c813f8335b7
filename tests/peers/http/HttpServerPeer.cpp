/*
 * Serves in-memory files over HTTP on a free loopback port for tests. The constructor starts
 * Winsock, listens, and starts an accept thread that gives each connection its own worker running
 * Serve. Serve reads the request head, records it, copies the matching file and its Behaviour
 * under m_lock, then answers with a raw text, 404, 416, 206 or 200, and streams the body shaped by
 * the Behaviour. Every wait is cut into 50 ms slices so that m_stop ends all threads promptly; the
 * destructor raises it and joins them all.
 */
#include "tests/peers/http/HttpServerPeer.h"

#include "tests/peers/PeerSockets.h"

#include <algorithm>
#include <cstdlib>

namespace Ombra {
namespace Peers {
namespace {

constexpr unsigned kPollSliceMs = 50;

// name must be lowercase: only a lowercased copy is searched, while the value is cut from the
// original head so its case is kept. The leading CRLF keeps the request line from matching and
// makes the name start a line.
std::string HeaderValue(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(tolower(c)); });
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return std::string();
  // Skips the CRLF (2) and the colon (1); without a closing CRLF the value runs to the end of
  // head.
  size_t start = at + name.size() + 3;
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

// "bytes=N-" or "bytes=N-M"; false when the value is not of that form.
bool ParseRange(const std::string& value, int64_t* first, int64_t* last) {
  if (value.compare(0, 6, "bytes=") != 0) return false;
  const size_t dash = value.find('-', 6);
  // A dash right after "bytes=" (a suffix range such as "bytes=-500") is rejected; "bytes=100-"
  // gives first 100 and last -1.
  if (dash == std::string::npos || dash == 6) return false;
  *first = std::strtoll(value.substr(6, dash - 6).c_str(), nullptr, 10);
  const std::string end = value.substr(dash + 1);
  *last = end.empty() ? -1 : std::strtoll(end.c_str(), nullptr, 10);
  return true;
}

}  // namespace

HttpServerPeer::HttpServerPeer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  m_listener = ListenOnLoopback(0, &m_port);
  if (m_listener != INVALID_SOCKET) m_acceptor = std::thread(&HttpServerPeer::AcceptLoop, this);
}

HttpServerPeer::~HttpServerPeer() {
  m_stop = true;
  // The acceptor is joined first so no worker can be added after the list is taken.
  if (m_acceptor.joinable()) m_acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    workers.swap(m_workers);
  }
  for (std::thread& t : workers) t.join();
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  WSACleanup();
}

void HttpServerPeer::AddFile(const std::string& path, Bytes content, Behaviour behaviour) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_files[path] = File{std::move(content), std::move(behaviour)};
}

std::vector<HttpServerPeer::Request> HttpServerPeer::Requests() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_requests;
}

void HttpServerPeer::AcceptLoop() {
  while (!m_stop) {
    if (!ReadableWithin(m_listener, kPollSliceMs)) continue;
    SOCKET client = accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    std::lock_guard<std::mutex> guard(m_lock);
    // Added under m_lock because the destructor swaps the list out under the same lock.
    m_workers.emplace_back(&HttpServerPeer::Serve, this, client);
  }
}

bool HttpServerPeer::SendAll(SOCKET s, const char* bytes, size_t length) {
  // send may take only part of the bytes, so it loops; a stop ends it early and false is returned.
  while (length > 0 && !m_stop) {
    const int sent = send(s, bytes, static_cast<int>(length), 0);
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return length == 0;
}

void HttpServerPeer::Serve(SOCKET client) {
  std::string head;
  // The head is capped at 65536 bytes; a closed or failed connection ends the read with what came.
  while (!m_stop && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (!ReadableWithin(client, kPollSliceMs)) continue;
    char chunk[4096];
    const int got = recv(client, chunk, sizeof(chunk), 0);
    if (got <= 0) break;
    head.append(chunk, static_cast<size_t>(got));
  }
  const size_t space1 = head.find(' ');
  const size_t space2 = head.find(' ', space1 + 1);
  if (m_stop || space1 == std::string::npos || space2 == std::string::npos) {
    closesocket(client);
    return;
  }
  // From "GET /a.bin HTTP/1.1" the method is GET and the path /a.bin.
  Request request{head.substr(0, space1), head.substr(space1 + 1, space2 - space1 - 1),
                  HeaderValue(head, "range"), HeaderValue(head, "host")};
  File file;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(request);
    auto it = m_files.find(request.path);
    if (it != m_files.end()) {
      // A copy, so an AddFile during the answer does not change it.
      file = it->second;
      found = true;
    }
  }
  std::string answer;
  int64_t first = 0, last = -1;
  const int64_t size = static_cast<int64_t>(file.content.size());
  // A raw answer is sent verbatim whatever the method.
  if (found && !file.behaviour.rawAnswer.empty()) {
    answer = file.behaviour.rawAnswer;
    SendAll(client, answer.data(), answer.size());
    closesocket(client);
    return;
  }
  if (!found || request.method != "GET") {
    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    SendAll(client, answer.data(), answer.size());
    closesocket(client);
    return;
  }
  if (!request.range.empty() && !file.behaviour.ignoreRange &&
      ParseRange(request.range, &first, &last)) {
    // For a 10-byte file "bytes=10-" is refused, as is a last below first.
    if (first >= size || (last >= 0 && last < first)) {
      answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
               std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      SendAll(client, answer.data(), answer.size());
      closesocket(client);
      return;
    }
    // Size 10 and "bytes=4-" give 4-9/10 and a Content-Length of 6.
    if (last < 0 || last >= size) last = size - 1;
    answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
             std::to_string(last) + "/" + std::to_string(size) + "\r\n";
  } else {
    first = 0;
    // An empty file gives last -1, so Content-Length 0 and no body.
    last = size - 1;
    answer = "HTTP/1.1 200 OK\r\n";
  }
  answer += "Content-Length: " + std::to_string(last - first + 1) + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(client, answer.data(), answer.size())) {
    closesocket(client);
    return;
  }
  const Behaviour& b = file.behaviour;
  int64_t end = last + 1;
  // The body is cut after dropAfter bytes though the header promised more: first 0, last 99 and
  // dropAfter 30 send 30 bytes.
  if (b.dropAfter >= 0 && first + b.dropAfter < end) end = first + b.dropAfter;
  // A chunk of 0 makes one piece longer than the whole body, so it goes in one send.
  const size_t piece = b.chunk == 0 ? static_cast<size_t>(end - first) + 1 : b.chunk;
  for (int64_t at = first; at < end && !m_stop;) {
    // The delay before each piece is waited in 50 ms slices, so 70 ms becomes 100 ms.
    for (unsigned waited = 0; waited < b.delayMs && !m_stop; waited += kPollSliceMs)
      Sleep(kPollSliceMs);
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece), end - at));
    if (!SendAll(client, reinterpret_cast<const char*>(file.content.data() + at), n)) break;
    at += static_cast<int64_t>(n);
  }
  // Half-close first, so the client reads every byte before it sees the end.
  shutdown(client, SD_SEND);
  closesocket(client);
}

}  // namespace Peers
}  // namespace Ombra
