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
constexpr size_t kMaxMacroblockBytes = 6 * 64 * 4 + 64;
constexpr size_t kMaxPictureOverhead = 4096;

}  // namespace

uint16_t PieceKeyFlagFromXvid(int xvidFlags) {
  return (xvidFlags & kXvidKeyFrameFlag) != 0 ? kPieceKeyFrame : kPieceDeltaFrame;
}

bool IsKeyPieceFlag(uint16_t pieceFlag) { return pieceFlag == kPieceKeyFrame; }

size_t MaxEncodedFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t columns = (static_cast<size_t>(width) + kMacroblockSide - 1) / kMacroblockSide;
  const size_t rows = (static_cast<size_t>(height) + kMacroblockSide - 1) / kMacroblockSide;
  return columns * rows * kMaxMacroblockBytes + kMaxPictureOverhead;
}

uint32_t MaxPieceCount(int width, int height) {
  return static_cast<uint32_t>((MaxEncodedFrameSize(width, height) + kPieceDataSize - 1) /
                               kPieceDataSize);
}

size_t WritePiece(uint8_t* output, size_t capacity, const PieceHeader& header, const uint8_t* data) {
  if (output == nullptr || data == nullptr || header.dataLength == 0 ||
      header.dataLength > kPieceDataSize) {
    return 0;
  }
  const size_t total = kPieceHeaderSize + header.dataLength;
  if (capacity < total) return 0;
  CPacketBuffer writer(output, total);
  writer.WriteU16(header.keyFlag);
  writer.WriteU16(header.width);
  writer.WriteU16(header.height);
  writer.WriteU32(header.keyReference);
  writer.WriteU32(header.frameNumber);
  writer.WriteU32(header.pieceCount);
  writer.WriteU32(header.pieceIndex);
  writer.WriteU32(header.dataLength);
  writer.WriteBytes(header.dataLength, data);
  return writer.IsOk() ? total : 0;
}

bool ReadPiece(const uint8_t* bytes, size_t length, PieceHeader& header, const uint8_t*& data) {
  if (bytes == nullptr || length < kPieceHeaderSize) return false;
  CPacketBuffer reader(const_cast<uint8_t*>(bytes), length);
  PieceHeader read{};
  reader.ReadU16(read.keyFlag);
  reader.ReadU16(read.width);
  reader.ReadU16(read.height);
  reader.ReadU32(read.keyReference);
  reader.ReadU32(read.frameNumber);
  reader.ReadU32(read.pieceCount);
  reader.ReadU32(read.pieceIndex);
  reader.ReadU32(read.dataLength);
  if (!reader.IsOk()) return false;
  if (read.dataLength == 0 || read.dataLength > kPieceDataSize ||
      read.dataLength > reader.GetRemaining()) {
    return false;
  }
  if (read.pieceCount == 0 || read.pieceIndex >= read.pieceCount) return false;
  if (read.keyFlag != kPieceKeyFrame && read.keyFlag != kPieceDeltaFrame) return false;
  header = read;
  data = bytes + kPieceHeaderSize;
  return true;
}

size_t WriteEnvelope(uint8_t* output, size_t capacity, uint32_t type, const uint8_t* payload,
                     uint32_t length) {
  if (output == nullptr || payload == nullptr || length == 0) return 0;
  const size_t total = kEnvelopeHeaderSize + static_cast<size_t>(length);
  if (capacity < total) return 0;
  CPacketBuffer writer(output, total);
  writer.WriteU32(kEnvelopeMagic);
  writer.WriteU32(0);
  writer.WriteU32(type);
  writer.WriteU32(length);
  writer.WriteBytes(length, payload);
  return writer.IsOk() ? total : 0;
}

bool ReadEnvelope(const uint8_t* bytes, size_t length, EnvelopeHeader& header, const uint8_t*& payload) {
  if (bytes == nullptr || length < kEnvelopeHeaderSize) return false;
  CPacketBuffer reader(const_cast<uint8_t*>(bytes), length);
  EnvelopeHeader read{};
  reader.ReadU32(read.magic);
  reader.ReadU32(read.reserved);
  reader.ReadU32(read.type);
  reader.ReadU32(read.payloadLength);
  if (!reader.IsOk() || read.magic != kEnvelopeMagic) return false;
  if (static_cast<int32_t>(read.payloadLength) <= 0 || read.payloadLength > reader.GetRemaining()) return false;
  header = read;
  payload = bytes + kEnvelopeHeaderSize;
  return true;
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
