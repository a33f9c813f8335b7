// HttpResponse: the reader of an HTTP/1.1 response head and of the request the downloader
// sends. Pure byte code: no socket, file or thread, so it can be fed arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Ombra {
namespace Network {

constexpr size_t kMaxResponseHead = 16 * 1024;  // a longer head is refused as malformed

struct ResponseHead {
    int status = 0;
    size_t headLength = 0;        // bytes up to and including the blank line
    int64_t contentLength = -1;   // -1: not given (body runs to the end of the connection)
    bool chunked = false;
    bool hasRange = false;        // a Content-Range "bytes first-last/total" was given
    int64_t rangeFirst = 0;
    int64_t rangeLast = 0;
    int64_t rangeTotal = -1;      // -1: "*" or not given
};

enum class HeadResult { kNeedMore, kComplete, kMalformed };

HeadResult ParseResponseHead(const uint8_t* bytes, size_t length, ResponseHead* head);

// The request line and headers; path is the already-encoded absolute path.
std::string BuildGetRequest(const std::string& hostHeader, const std::string& path, int64_t rangeFrom);

// Percent-encodes a UTF-8 path: everything but unreserved characters and "/" is escaped, so
// no text from a catalogue can add a header or break the request line.
std::string EncodePath(const std::string& utf8Path);

}  // namespace Network
}  // namespace Ombra
