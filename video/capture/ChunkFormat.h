// The engine's own video datagrams: a 16-byte frame header in front of each encoded frame,
// the framed data cut into chunks of at most 900 bytes, each sent behind a 14-byte chunk
// header (plus 2 trailing bytes) as one datagram. All little-endian. Bytes only: the
// parser takes a byte range and touches nothing else, so it can be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ChunkFormat {

constexpr size_t kFrameHeaderBytes = 16;
constexpr size_t kChunkHeaderBytes = 14;
constexpr size_t kChunkTrailerBytes = 2;  // not read by receivers
constexpr size_t kMaxChunkData = 900;
constexpr size_t kMaxEncodedBytes = 40959;  // 0x9FFF: every offset fits in 16 bits
constexpr size_t kMaxFramedBytes = kFrameHeaderBytes + kMaxEncodedBytes;
constexpr uint32_t kMaxChunks = (kMaxFramedBytes + kMaxChunkData - 1) / kMaxChunkData;  // 46
constexpr uint8_t kKeyFrameFlag = 0x01;

// Frame header fields at their offsets.
constexpr size_t kFlagsOffset = 1;
constexpr size_t kFrameNumberOffset = 4;
constexpr size_t kTotalLengthOffset = 12;

struct FrameHeader {
  bool keyFrame;
  uint32_t frameNumber;
  uint32_t totalLength;  // encoded length + 16
};

struct Chunk {
  uint32_t frameNumber;
  uint32_t index;
  uint16_t offset;
  uint16_t length;
  const uint8_t* data;  // inside the parsed range
  bool hasFrameHeader;  // index 0: the frame header below was read from the data
  FrameHeader frame;
};

// Writes the 16-byte header for an encoded frame of encodedBytes.
void WriteFrameHeader(uint8_t* out, bool keyFrame, uint32_t frameNumber, size_t encodedBytes);

// Cuts framed data (header and encoded frame, at most kMaxFramedBytes) into datagrams, each
// chunk header, data and 2 trailing bytes; calls send(datagram, length) for each in order.
// The trailing bytes are 0 after a full chunk; after a shorter last chunk, the bytes the
// previous chunk had at those positions (0 for a frame of one chunk).
template <typename Send>
void ForEachDatagram(const uint8_t* framed, size_t framedBytes, uint32_t frameNumber, Send send);

// Reads one datagram. False, and nothing read beyond data + length, when: it is shorter than
// its header plus chunk length, the chunk length is 0 or above 900, the index is not below
// kMaxChunks, the offset is not index x 900, or (index 0) the chunk holds no whole frame
// header or the header's total length is below the chunk or above kMaxFramedBytes.
bool ParseChunk(const uint8_t* data, size_t length, Chunk* out);

// ---- implementation of the template

void WriteChunkHeader(uint8_t* out, uint32_t frameNumber, uint32_t index, uint16_t offset,
                      uint16_t length);

template <typename Send>
void ForEachDatagram(const uint8_t* framed, size_t framedBytes, uint32_t frameNumber, Send send) {
  uint8_t datagram[kChunkHeaderBytes + kMaxChunkData + kChunkTrailerBytes] = {};
  uint8_t trailer[kChunkTrailerBytes] = {};
  for (uint32_t index = 0; static_cast<size_t>(index) * kMaxChunkData < framedBytes; ++index) {
    size_t offset = static_cast<size_t>(index) * kMaxChunkData;
    size_t length = framedBytes - offset < kMaxChunkData ? framedBytes - offset : kMaxChunkData;
    WriteChunkHeader(datagram, frameNumber, index, static_cast<uint16_t>(offset),
                     static_cast<uint16_t>(length));
    for (size_t i = 0; i < length; ++i) datagram[kChunkHeaderBytes + i] = framed[offset + i];
    if (length == kMaxChunkData) {
      trailer[0] = trailer[1] = 0;
    } else if (index > 0) {
      trailer[0] = framed[offset - kMaxChunkData + length];
      trailer[1] = framed[offset - kMaxChunkData + length + 1];
    }
    datagram[kChunkHeaderBytes + length] = trailer[0];
    datagram[kChunkHeaderBytes + length + 1] = trailer[1];
    send(datagram, kChunkHeaderBytes + length + kChunkTrailerBytes, index,
         static_cast<uint16_t>(offset), length);
  }
}

}  // namespace ChunkFormat
