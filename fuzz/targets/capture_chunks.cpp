// The capture engine's chunk datagrams: ParseChunk over each datagram, then the frame
// assembler as a receiver thread drives it. The input is a run of datagrams, each behind a
// one-byte length. Checks: a parsed chunk lies inside its datagram, and a frame handed out
// for decoding lies inside the assembler's buffer and within the largest frame a sender makes;
// the VOL reader that the decoder runs first reads it without leaving it.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzInput.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/FrameAssembler.h"
#include "video/capture/XvidVol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CFrameAssembler assembler;
  assembler.Reset();
  // Lengths up to 255 x 4 reach the full chunks of 900 bytes.
  OmbraFuzz::ForEachRecord(data, size, 4, [](const uint8_t* datagram, size_t length) {
    ChunkFormat::Chunk chunk;
    if (!ChunkFormat::ParseChunk(datagram, length, &chunk)) return;
    FUZZ_CHECK(chunk.data >= datagram && chunk.data + chunk.length <= datagram + length);
    FUZZ_CHECK(chunk.length >= 1 && chunk.length <= ChunkFormat::kMaxChunkData);
    const uint8_t* encoded = nullptr;
    size_t bytes = 0;
    if (assembler.OnChunk(chunk, &encoded, &bytes)) {
      FUZZ_CHECK(bytes <= ChunkFormat::kMaxEncodedBytes);
      FUZZ_CHECK(bytes + ChunkFormat::kFrameHeaderBytes <= CFrameAssembler::kBufferBytes);
      volatile uint8_t last = bytes ? encoded[bytes - 1] : 0;  // inside the buffer
      (void)last;
      XvidVol::AllVolsState(encoded, bytes, 320, 240);
      assembler.TakePending();
    }
  });
  return 0;
}
