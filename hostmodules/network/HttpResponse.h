// HttpResponse: the reader of an HTTP/1.1 response head and of the request the downloader
// sends. Pure byte code: no socket, file or thread, so it can be fed arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ombra {
namespace Network {

constexpr size_t kMaxResponseHead = 16 * 1024;  // a longer head is refused as malformed

struct ResponseHead {
  int status = 0;
  size_t headLength = 0;       // bytes up to and including the blank line
  int64_t contentLength = -1;  // -1: not given (body runs to the end of the connection)
  bool chunked = false;        // Transfer-Encoding: chunked
  bool otherCoding = false;    // any other transfer coding, which this reader does not undo
  bool hasRange = false;       // a Content-Range "bytes first-last/total" was given
  int64_t rangeFirst = 0;
  int64_t rangeLast = 0;
  int64_t rangeTotal = -1;  // -1: "*" or not given
};

enum class HeadResult { kNeedMore, kComplete, kMalformed };

HeadResult ParseResponseHead(const uint8_t* bytes, size_t length, ResponseHead* head);

// Undoes the chunked transfer coding of a body, fed in pieces as they arrive.
class CChunkedDecoder {
 public:
  enum class Result { kMore, kDone, kMalformed };
  // Appends the body bytes found in bytes to *body; kDone after the last chunk and trailers.
  Result Feed(const uint8_t* bytes, size_t length, std::vector<uint8_t>* body);

 private:
  enum class State { kSizeLine, kData, kDataEnd, kTrailer, kDone, kBroken };
  // Takes bytes up to and including "\r\n" into m_line; true when a line is whole.
  bool TakeLine(const uint8_t* bytes, size_t length, size_t* at);

  State m_state = State::kSizeLine;
  uint64_t m_remaining = 0;
  std::string m_line;
};

// The request line and headers; path is the already-encoded absolute path.
std::string BuildGetRequest(const std::string& hostHeader, const std::string& path,
                            int64_t rangeFrom);

// Percent-encodes a UTF-8 path: everything but unreserved characters and "/" is escaped, so
// no text from a catalogue can add a header or break the request line.
std::string EncodePath(const std::string& utf8Path);

}  // namespace Network
}  // namespace Ombra
