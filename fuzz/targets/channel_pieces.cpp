// The video channel's envelopes and pieces: ReadEnvelope over each envelope, ReadPiece over
// its payload, then the decoder's frame assembler. The input is a run of envelopes, each
// behind a one-byte length (times 5, which reaches the largest envelope). Checks: envelope
// payload and piece data lie inside their bytes, a piece read writes back to the same bytes,
// and a frame handed out for decoding lies inside the assembler's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/targets/FuzzInput.h"
#include "video/channel/FrameAssembler.h"
#include "video/channel/VideoWire.h"

using namespace Ombra::Client::Utility::Talkcast;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxFrames = 40;
  CFrameAssembler assembler(MaxPieceCount(320, 240), kMaxFrames);
  OmbraFuzz::ForEachRecord(data, size, 5, [&assembler](const uint8_t* bytes, size_t length) {
    EnvelopeHeader envelope;
    const uint8_t* payload = nullptr;
    if (!ReadEnvelope(bytes, length, envelope, payload)) return;
    FUZZ_CHECK(payload == bytes + kEnvelopeHeaderSize);
    FUZZ_CHECK(envelope.payloadLength >= 1 &&
               envelope.payloadLength <= length - kEnvelopeHeaderSize);
    PieceHeader header;
    const uint8_t* pieceData = nullptr;
    if (!ReadPiece(payload, envelope.payloadLength, header, pieceData)) return;
    FUZZ_CHECK(header.dataLength >= 1 && header.dataLength <= kPieceDataSize);
    FUZZ_CHECK(pieceData + header.dataLength <= payload + envelope.payloadLength);
    FUZZ_CHECK(header.pieceIndex < header.pieceCount);
    uint8_t written[kPieceBufferSize];
    const size_t pieceLength = WritePiece(written, sizeof(written), header, pieceData);
    FUZZ_CHECK(pieceLength == kPieceHeaderSize + header.dataLength);
    FUZZ_CHECK(std::memcmp(written, payload, pieceLength) == 0);
    if (assembler.Add(header, pieceData) == CFrameAssembler::Outcome::kDecode) {
      FUZZ_CHECK(assembler.BitstreamLength() <=
                 static_cast<size_t>(MaxPieceCount(320, 240)) * kPieceDataSize);
      volatile uint8_t last =
          assembler.BitstreamLength() ? assembler.Bitstream()[assembler.BitstreamLength() - 1] : 0;
      (void)last;
    }
    FUZZ_CHECK(assembler.PendingFrames() <= kMaxFrames);
  });
  return 0;
}
