// The logic-server frame reassembler of the Network stand-in: the stream arrives in pieces
// of the size the first byte names, and every frame it hands out is one whole, checked frame,
// the same frames as when the stream arrives at once.
#include <vector>

#include "FuzzInput.h"
#include "hostmodules/network/Frame.h"

using Ombra::Network::CFrameAssembler;
using Ombra::Network::CheckFrameHeader;

namespace {

// Frames taken from a stream fed in pieces of piece bytes; stops at the first malformed one.
std::vector<std::vector<uint8_t>> Assemble(const uint8_t* data, size_t size, size_t piece,
                                           bool* malformed) {
  CFrameAssembler assembler;
  std::vector<std::vector<uint8_t>> frames;
  *malformed = false;
  for (size_t at = 0; at < size && !*malformed; at += piece) {
    const size_t length = size - at < piece ? size - at : piece;
    assembler.Append(data + at, length);
    for (;;) {
      std::vector<uint8_t> frame;
      const CFrameAssembler::Result result = assembler.Next(&frame);
      if (result == CFrameAssembler::Result::kMalformed) *malformed = true;
      if (result != CFrameAssembler::Result::kFrame) break;
      FUZZ_CHECK(frame.size() >= Ombra::Network::kFrameHeaderSize);
      FUZZ_CHECK(CheckFrameHeader(frame.data()) == frame.size());
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 256, &in)) return 0;
  bool malformedInPieces = false;
  bool malformedAtOnce = false;
  const auto inPieces = Assemble(in.data, in.size, in.choice + 1, &malformedInPieces);
  const auto atOnce = Assemble(in.data, in.size, in.size + 1, &malformedAtOnce);
  FUZZ_CHECK(malformedInPieces == malformedAtOnce);
  FUZZ_CHECK(inPieces == atOnce);
  if (in.size >= Ombra::Network::kFrameHeaderSize) (void)CheckFrameHeader(in.data);
  return 0;
}
