/*
 * Reads an HTTP/1.1 response head from raw bytes into a ResponseHead, undoes a chunked body piece
 * by piece, and builds the GET request with its percent-encoded path. ParseResponseHead finds the
 * blank line, checks the status line and hands each header line to ParseHeader, which fills the
 * length, coding and Content-Range fields. CChunkedDecoder keeps its state, the bytes left of a
 * chunk and a partial line between Feed calls, so a body may be split anywhere, even inside a size
 * line or its CRLF.
 */
#include "hostmodules/network/HttpResponse.h"

#include <cstring>

namespace Ombra {
namespace Network {
namespace {

// Lowers only the capitals of a before comparing, so b must be written in lower case;
// "Content-Length" matches "content-length".
bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Strips only spaces and tabs from both ends; an all-blank text gives an empty string.
std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// Reads a decimal number of at most 18 digits covering the whole of text.
bool ParseNumber(const std::string& text, int64_t* out) {
  // Eighteen digits keep the value below 10^18, under the int64_t limit near 9.22e18, so the loop
  // cannot overflow; signs, spaces and an empty text are refused.
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

// "bytes first-last/total" or "bytes first-last/*"
bool ParseContentRange(const std::string& value, ResponseHead* head) {
  if (value.compare(0, 6, "bytes ") != 0) return false;
  const size_t dash = value.find('-', 6);
  const size_t slash = value.find('/', 6);
  // A dash after the slash, as in "bytes 5/10-20", is refused.
  if (dash == std::string::npos || slash == std::string::npos || dash > slash) return false;
  if (!ParseNumber(value.substr(6, dash - 6), &head->rangeFirst)) return false;
  if (!ParseNumber(value.substr(dash + 1, slash - dash - 1), &head->rangeLast)) return false;
  const std::string total = value.substr(slash + 1);
  if (total != "*" && !ParseNumber(total, &head->rangeTotal)) return false;
  // A last byte before the first, or one at or past a known total, is refused.
  if (head->rangeLast < head->rangeFirst) return false;
  if (head->rangeTotal >= 0 && head->rangeLast >= head->rangeTotal) return false;
  head->hasRange = true;
  return true;
}

bool ParseHeader(const std::string& line, ResponseHead* head) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string name = line.substr(0, colon);
  const std::string value = Trim(line.substr(colon + 1));
  if (EqualNoCase(name, "content-length")) {
    int64_t length = 0;
    if (!ParseNumber(value, &length)) return false;
    // A repeated Content-Length is accepted only with the same value.
    if (head->contentLength >= 0 && head->contentLength != length)
      return false;  // conflicting lengths
    head->contentLength = length;
  } else if (EqualNoCase(name, "transfer-encoding")) {
    // The whole value is compared, so a list such as "gzip, chunked" counts as another coding and
    // not as chunked; a later header overrides an earlier one.
    head->chunked = EqualNoCase(value, "chunked");
    head->otherCoding = !head->chunked && !EqualNoCase(value, "identity");
  } else if (EqualNoCase(name, "content-range")) {
    if (!ParseContentRange(value, head)) {
      // A 416 answer carries "bytes */total"; anything else unreadable is refused.
      if (value.compare(0, 8, "bytes */") != 0) return false;
    }
  }
  return true;
}

}  // namespace

HeadResult ParseResponseHead(const uint8_t* bytes, size_t length, ResponseHead* head) {
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t end = std::string::npos;
  // The terminator must end within the first kMaxResponseHead bytes; when it is not found, a
  // buffer already that long is malformed and a shorter one may still grow.
  for (size_t i = 0; i + 3 < length && i + 4 <= kMaxResponseHead; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n' && text[i + 2] == '\r' && text[i + 3] == '\n') {
      end = i;
      break;
    }
  }
  if (end == std::string::npos)
    return length >= kMaxResponseHead ? HeadResult::kMalformed : HeadResult::kNeedMore;
  *head = ResponseHead();
  // headLength counts the four terminator bytes, so the body starts at bytes + headLength.
  head->headLength = end + 4;
  const std::string all(text, end);
  size_t lineEnd = all.find("\r\n");
  const std::string statusLine = all.substr(0, lineEnd);
  // "HTTP/1.x nnn reason"
  if (statusLine.size() < 12 || statusLine.compare(0, 7, "HTTP/1.") != 0 || statusLine[8] != ' ') {
    return HeadResult::kMalformed;
  }
  int64_t status = 0;
  if (!ParseNumber(statusLine.substr(9, 3), &status) || status < 100 || status > 599)
    return HeadResult::kMalformed;
  if (statusLine.size() > 12 && statusLine[12] != ' ') return HeadResult::kMalformed;
  head->status = static_cast<int>(status);
  // The text stops before the blank line, so no empty line reaches ParseHeader; one line without a
  // colon makes the whole head malformed.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = all.find("\r\n", start);
    const std::string line =
        all.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    if (!ParseHeader(line, head)) return HeadResult::kMalformed;
  }
  return HeadResult::kComplete;
}

namespace {

constexpr size_t kMaxChunkLine = 1024;

// "1a2b" or "1a2b;extension": the chunk size; false when it is not hex or too large.
bool ParseChunkSize(const std::string& line, uint64_t* size) {
  // An extension after ';' is dropped; fifteen hex digits keep the size below 2^60, e.g.
  // "1A;name=x" gives 26.
  const std::string digits = Trim(line.substr(0, line.find(';')));
  if (digits.empty() || digits.size() > 15) return false;
  uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  *size = value;
  return true;
}

}  // namespace

bool CChunkedDecoder::TakeLine(const uint8_t* bytes, size_t length, size_t* at) {
  while (*at < length) {
    // m_line keeps its bytes across Feed calls, so a line split between two pieces is joined.
    m_line += static_cast<char>(bytes[(*at)++]);
    if (m_line.size() >= 2 && m_line.compare(m_line.size() - 2, 2, "\r\n") == 0) {
      m_line.resize(m_line.size() - 2);
      return true;
    }
    if (m_line.size() > kMaxChunkLine) {
      m_state = State::kBroken;
      return false;
    }
  }
  return false;
}

CChunkedDecoder::Result CChunkedDecoder::Feed(const uint8_t* bytes, size_t length,
                                              std::vector<uint8_t>* body) {
  size_t at = 0;
  // Bytes past the trailers are left unread, and a broken decoder reads nothing more.
  while (at < length && m_state != State::kDone && m_state != State::kBroken) {
    switch (m_state) {
      case State::kSizeLine:
        if (!TakeLine(bytes, length, &at)) break;
        if (!ParseChunkSize(m_line, &m_remaining)) {
          m_state = State::kBroken;
          break;
        }
        m_line.clear();
        // A zero size is the last chunk, followed by trailer lines.
        m_state = m_remaining == 0 ? State::kTrailer : State::kData;
        break;
      case State::kData: {
        // Copies the smaller of what is left of the chunk and of this piece; 10 bytes left and 4
        // arriving copies 4 and waits with 6 left.
        const size_t n = m_remaining < length - at ? static_cast<size_t>(m_remaining) : length - at;
        body->insert(body->end(), bytes + at, bytes + at + n);
        at += n;
        m_remaining -= n;
        if (m_remaining == 0) m_state = State::kDataEnd;
        break;
      }
      case State::kDataEnd:
        // The data of a chunk ends with exactly CRLF.
        m_line += static_cast<char>(bytes[at++]);
        // Each byte must extend a prefix of CRLF, so the check holds when CR and LF arrive in
        // separate Feed calls.
        if (m_line != std::string("\r\n").substr(0, m_line.size())) {
          m_state = State::kBroken;
        } else if (m_line.size() == 2) {
          m_line.clear();
          m_state = State::kSizeLine;
        }
        break;
      case State::kTrailer:
        if (!TakeLine(bytes, length, &at)) break;
        // Trailer lines are discarded; the empty line ends the body.
        if (m_line.empty()) m_state = State::kDone;
        m_line.clear();
        break;
      case State::kDone:
      case State::kBroken:
        break;
    }
  }
  if (m_state == State::kBroken) return Result::kMalformed;
  return m_state == State::kDone ? Result::kDone : Result::kMore;
}

std::string BuildGetRequest(const std::string& hostHeader, const std::string& path,
                            int64_t rangeFrom) {
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader +
                        "\r\nUser-Agent: OmbraNetwork/1.0\r\nAccept: */*\r\nConnection: close\r\n";
  // A positive offset asks for the rest from there, e.g. 1000 gives "Range: bytes=1000-"; the
  // final CRLF closes the head.
  if (rangeFrom > 0) request += "Range: bytes=" + std::to_string(rangeFrom) + "-\r\n";
  return request + "\r\n";
}

std::string EncodePath(const std::string& utf8Path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // A missing leading "/" is added; "a b\c" becomes "/a%20b/c", and each byte of a multi-byte
  // UTF-8 letter becomes its own %XX.
  if (utf8Path.empty() || utf8Path[0] != '/') out += '/';
  for (unsigned char c : utf8Path) {
    if (c == '\\') c = '/';  // catalogue paths may be written with Windows separators
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace Network
}  // namespace Ombra
