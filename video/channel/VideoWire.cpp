/*
 * Lays out the wire formats of a video piece (a header of frame fields plus up to kPieceDataSize
 * bytes of data) and of the envelope that carries a payload. Writing goes through CPacketBuffer
 * and reading through CPacketReader. Each header has one field list that serves both directions,
 * so writer and reader always agree on field order. Readers check lengths and flags before handing
 * back a pointer into the caller's bytes rather than a copy. MaxEncodedFrameSize and MaxPieceCount
 * give a worst-case encoded size and piece count for a picture.
 */
#include "video/channel/VideoWire.h"

#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

namespace {

// XviD codes a 16x16 macroblock in six 8x8 blocks; with escape codes a block takes at most
// 64 coefficients of 30 bits (240 bytes). Macroblock and picture headers get a margin.
constexpr size_t kMacroblockSide = 16;
// Allows four bytes per coefficient, more than the 30 bits an escape code takes: 6 x 64 x 4 + 64 =
// 1600 bytes per macroblock.
constexpr size_t kMaxMacroblockBytes = 6 * 64 * 4 + 64;
constexpr size_t kMaxPictureOverhead = 4096;

// The headers' fields in wire order, for the writer (a const header) and the reader alike.
template <typename Header, typename Field16, typename Field32>
void PieceFields(Header& header, Field16 u16, Field32 u32) {
  // Wire order of a piece header: three 16-bit fields, then five 32-bit fields, 26 bytes in all.
  u16(header.keyFlag);
  u16(header.width);
  u16(header.height);
  u32(header.keyReference);
  u32(header.frameNumber);
  u32(header.pieceCount);
  u32(header.pieceIndex);
  u32(header.dataLength);
}

template <typename Header, typename Field32>
void EnvelopeFields(Header& header, Field32 u32) {
  // Four 32-bit fields, 16 bytes; WriteEnvelope always writes reserved as 0.
  u32(header.magic);
  u32(header.reserved);
  u32(header.type);
  u32(header.payloadLength);
}

}  // namespace

uint16_t PieceKeyFlagFromXvid(int xvidFlags) {
  // Only XviD's key-frame bit decides the flag; every other frame becomes a delta piece.
  return (xvidFlags & kXvidKeyFrameFlag) != 0 ? kPieceKeyFrame : kPieceDeltaFrame;
}

bool IsKeyPieceFlag(uint16_t pieceFlag) { return pieceFlag == kPieceKeyFrame; }

size_t MaxEncodedFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Ceiling division counts partial macroblocks: 320 x 240 gives 20 columns and 15 rows, so 300 x
  // 1600 + 4096 = 484096 bytes.
  const size_t columns = (static_cast<size_t>(width) + kMacroblockSide - 1) / kMacroblockSide;
  const size_t rows = (static_cast<size_t>(height) + kMacroblockSide - 1) / kMacroblockSide;
  return columns * rows * kMaxMacroblockBytes + kMaxPictureOverhead;
}

uint32_t MaxPieceCount(int width, int height) {
  // Rounds up to whole pieces of kPieceDataSize bytes each.
  return static_cast<uint32_t>((MaxEncodedFrameSize(width, height) + kPieceDataSize - 1) /
                               kPieceDataSize);
}

size_t WritePiece(uint8_t* output, size_t capacity, const PieceHeader& header,
                  const uint8_t* data) {
  if (output == nullptr || data == nullptr || header.dataLength == 0 ||
      header.dataLength > kPieceDataSize) {
    return 0;
  }
  const size_t total = kPieceHeaderSize + header.dataLength;
  if (capacity < total) return 0;
  // The writer is bounded to exactly total bytes, and any failed write makes the result 0; 0 is
  // never a real size, because empty data is refused above.
  CPacketBuffer writer(output, total);
  PieceFields(
      header, [&](uint16_t value) { writer.WriteU16(value); },
      [&](uint32_t value) { writer.WriteU32(value); });
  writer.WriteBytes(header.dataLength, data);
  return writer.IsOk() ? total : 0;
}

bool ReadPiece(const uint8_t* bytes, size_t length, PieceHeader& header, const uint8_t*& data) {
  if (bytes == nullptr || length < kPieceHeaderSize) return false;
  CPacketReader reader(bytes, length);
  PieceHeader read{};
  PieceFields(
      read, [&](uint16_t& value) { reader.ReadU16(value); },
      [&](uint32_t& value) { reader.ReadU32(value); });
  if (!reader.IsOk()) return false;
  // The data length must fit within the bytes that follow the header; any bytes after the data are
  // ignored.
  if (read.dataLength == 0 || read.dataLength > kPieceDataSize ||
      read.dataLength > reader.GetRemaining()) {
    return false;
  }
  if (read.pieceCount == 0 || read.pieceIndex >= read.pieceCount) return false;
  // A flag that is neither of the two piece flags rejects the piece.
  if (read.keyFlag != kPieceKeyFrame && read.keyFlag != kPieceDeltaFrame) return false;
  header = read;
  // Points into the caller's buffer, so it stays valid only as long as that buffer does.
  data = bytes + kPieceHeaderSize;
  return true;
}

size_t WriteEnvelope(uint8_t* output, size_t capacity, uint32_t type, const uint8_t* payload,
                     uint32_t length) {
  if (output == nullptr || payload == nullptr || length == 0) return 0;
  const size_t total = kEnvelopeHeaderSize + static_cast<size_t>(length);
  if (capacity < total) return 0;
  CPacketBuffer writer(output, total);
  const EnvelopeHeader header = {kEnvelopeMagic, 0, type, length};
  EnvelopeFields(header, [&](uint32_t value) { writer.WriteU32(value); });
  writer.WriteBytes(length, payload);
  return writer.IsOk() ? total : 0;
}

bool ReadEnvelope(const uint8_t* bytes, size_t length, EnvelopeHeader& header,
                  const uint8_t*& payload) {
  if (bytes == nullptr || length < kEnvelopeHeaderSize) return false;
  CPacketReader reader(bytes, length);
  EnvelopeHeader read{};
  EnvelopeFields(read, [&](uint32_t& value) { reader.ReadU32(value); });
  if (!reader.IsOk() || read.magic != kEnvelopeMagic) return false;
  // Read as signed, the check refuses both zero and any length with the top bit set, such as
  // 0x80000000, before the remaining-bytes check.
  if (static_cast<int32_t>(read.payloadLength) <= 0 || read.payloadLength > reader.GetRemaining())
    return false;
  header = read;
  payload = bytes + kEnvelopeHeaderSize;
  return true;
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
