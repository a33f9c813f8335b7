/*
 * Writes and reads the frame and chunk headers byte by byte in little-endian order, so host byte
 * order and alignment do not matter. ParseChunk checks every field against the framing limits
 * before it exposes a pointer into the datagram.
 */
#include "video/capture/ChunkFormat.h"

#include <cstring>

namespace ChunkFormat {

namespace {

void PutU16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

uint32_t GetU32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Chunk header fields at their offsets.
constexpr size_t kChunkFrameOffset = 0;
constexpr size_t kChunkIndexOffset = 4;
constexpr size_t kChunkPosOffset = 8;
constexpr size_t kChunkLengthOffset = 10;

}  // namespace

void WriteFrameHeader(uint8_t* out, bool keyFrame, uint32_t frameNumber, size_t encodedBytes) {
  std::memset(out, 0, kFrameHeaderBytes);
  out[kFlagsOffset] = keyFrame ? kKeyFrameFlag : 0;
  PutU32(out + kFrameNumberOffset, frameNumber);
  // The total counts the header too: 1000 encoded bytes give 1016.
  PutU32(out + kTotalLengthOffset, static_cast<uint32_t>(encodedBytes + kFrameHeaderBytes));
}

void WriteChunkHeader(uint8_t* out, uint32_t frameNumber, uint32_t index, uint16_t offset,
                      uint16_t length) {
  // Bytes 12 and 13 of the chunk header stay 0.
  std::memset(out, 0, kChunkHeaderBytes);
  PutU32(out + kChunkFrameOffset, frameNumber);
  PutU32(out + kChunkIndexOffset, index);
  PutU16(out + kChunkPosOffset, offset);
  PutU16(out + kChunkLengthOffset, length);
}

bool ParseChunk(const uint8_t* data, size_t length, Chunk* out) {
  if (data == nullptr || out == nullptr || length < kChunkHeaderBytes) return false;
  // The result is built locally and copied to *out only after every check passes, so a rejected
  // datagram leaves *out unchanged.
  Chunk chunk = {};
  chunk.frameNumber = GetU32(data + kChunkFrameOffset);
  chunk.index = GetU32(data + kChunkIndexOffset);
  chunk.offset = GetU16(data + kChunkPosOffset);
  chunk.length = GetU16(data + kChunkLengthOffset);
  if (chunk.length == 0 || chunk.length > kMaxChunkData) return false;
  // The subtraction cannot wrap, because length is at least 14 here.
  if (length - kChunkHeaderBytes < chunk.length) return false;
  if (chunk.index >= kMaxChunks) return false;
  // The offset follows from the index: chunk 3 must sit at 2700, so chunks can neither overlap nor
  // land between slots.
  if (static_cast<size_t>(chunk.offset) != static_cast<size_t>(chunk.index) * kMaxChunkData)
    return false;
  // With the index below 46, the offset is at most 40500; the chunk must still end within the
  // 40975 framed bytes.
  if (static_cast<size_t>(chunk.offset) + chunk.length > kMaxFramedBytes) return false;
  chunk.data = data + kChunkHeaderBytes;
  if (chunk.index == 0) {
    if (chunk.length < kFrameHeaderBytes) return false;
    chunk.hasFrameHeader = true;
    chunk.frame.keyFrame = (chunk.data[kFlagsOffset] & kKeyFrameFlag) != 0;
    chunk.frame.frameNumber = GetU32(chunk.data + kFrameNumberOffset);
    chunk.frame.totalLength = GetU32(chunk.data + kTotalLengthOffset);
    // The first chunk cannot carry more than its frame's total length, and that total cannot
    // exceed kMaxFramedBytes.
    if (chunk.frame.totalLength < chunk.length || chunk.frame.totalLength > kMaxFramedBytes)
      return false;
  }
  *out = chunk;
  return true;
}

}  // namespace ChunkFormat
