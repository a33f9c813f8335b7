// HTTP responses of the Network stand-in's downloader: the response head, the chunked body
// fed in pieces, and the request built from a path taken from a catalogue.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "hostmodules/network/HttpResponse.h"

using namespace Ombra::Network;

namespace {

void CheckHead(const uint8_t* data, size_t size) {
  ResponseHead head;
  const HeadResult result = ParseResponseHead(data, size, &head);
  if (result == HeadResult::kComplete) {
    FUZZ_CHECK(head.headLength > 0 && head.headLength <= size &&
               head.headLength <= kMaxResponseHead);
    FUZZ_CHECK(head.contentLength >= -1);
  }
}

// Feeds the bytes in pieces of piece bytes; the body never holds more than was fed.
void CheckChunked(const uint8_t* data, size_t size, size_t piece) {
  CChunkedDecoder decoder;
  std::vector<uint8_t> body;
  for (size_t at = 0; at < size; at += piece) {
    const size_t length = size - at < piece ? size - at : piece;
    const CChunkedDecoder::Result result = decoder.Feed(data + at, length, &body);
    FUZZ_CHECK(body.size() <= at + length);
    if (result != CChunkedDecoder::Result::kMore) break;
  }
}

// A path from a catalogue can add no header and cannot break the request line.
void CheckRequest(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string encoded = EncodePath(path);
  for (char c : encoded) FUZZ_CHECK(c > ' ' && c < 0x7F);
  const std::string request = BuildGetRequest("localhost:80", encoded, static_cast<int64_t>(size));
  FUZZ_CHECK(request.find(encoded) != std::string::npos);
  size_t lines = 0;
  for (size_t at = request.find("\r\n"); at != std::string::npos; at = request.find("\r\n", at + 2))
    ++lines;
  const std::string empty = BuildGetRequest("localhost:80", "/", static_cast<int64_t>(size));
  size_t emptyLines = 0;
  for (size_t at = empty.find("\r\n"); at != std::string::npos; at = empty.find("\r\n", at + 2))
    ++emptyLines;
  FUZZ_CHECK(lines == emptyLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 256, &in)) return 0;
  CheckHead(in.data, in.size);
  ResponseHead head;
  if (ParseResponseHead(in.data, in.size, &head) == HeadResult::kComplete &&
      head.headLength <= in.size) {
    CheckChunked(in.data + head.headLength, in.size - head.headLength, in.choice + 1);
  } else {
    CheckChunked(in.data, in.size, in.choice + 1);
  }
  CheckRequest(in.data, in.size);
  return 0;
}
