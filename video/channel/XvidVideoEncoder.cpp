/*
 * Encodes one RGB24 frame per call into the bitstream buffer sized by Init, numbers it, and splits
 * it into pieces that the listeners receive in index order during Encode. The frame counter and
 * last key frame persist across calls and go into every piece header, so each frame names the key
 * frame it depends on.
 */
#include "video/channel/XvidVideoEncoder.h"

#include "video/channel/VideoWire.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

namespace {
constexpr int kEncoderMode = 0;
}  // namespace

int CxvidVideoEncoder::Init(int width, int height, int quantiser, int maxKeyInterval) {
  const int result = m_codec.Init(kEncoderMode, width, height, quantiser, maxKeyInterval);
  if (result == 0) {
    m_width = width;
    m_height = height;
    m_bitstream.assign(MaxEncodedFrameSize(width, height), 0);
  }
  return result;
}

bool CxvidVideoEncoder::Encode(const void* pixels, uint32_t length) {
  const size_t frameBytes = static_cast<size_t>(m_width) * m_height * XvidSettings::kBytesPerPixel;
  // Before Init the bitstream is empty, so every call is refused; null pixels are refused too, so
  // the codec's flush path is not reached from here.
  if (pixels == nullptr || length != frameBytes || m_bitstream.empty()) return false;
  int produced = 0;
  int xvidFlags = 0;
  if (m_codec.Encode(pixels, static_cast<int>(length), m_bitstream.data(), &produced, &xvidFlags) <=
          0 ||
      produced <= 0) {
    return false;
  }
  const uint16_t keyFlag = PieceKeyFlagFromXvid(xvidFlags);
  // Numbering comes before emitting, and a key frame records itself first, so its keyReference
  // equals its own frameNumber; the first frame is 1.
  ++m_frameNumber;
  if (keyFlag == kPieceKeyFrame) m_lastKeyFrame = m_frameNumber;
  EmitPieces(m_bitstream.data(), static_cast<size_t>(produced), keyFlag);
  return true;
}

bool CxvidVideoEncoder::EmitPieces(const uint8_t* bitstream, size_t size, uint16_t keyFlag) {
  // For 2500 bytes: full 2, rest 452, count 3, giving pieces of 1024, 1024 and 452 bytes; 2048
  // bytes give two full pieces and no short one.
  const size_t full = size / kPieceDataSize;
  const size_t rest = size % kPieceDataSize;
  const size_t count = full + (rest != 0 ? 1 : 0);
  if (count > MaxPieceCount(m_width, m_height)) return false;
  PieceHeader header{};
  header.keyFlag = keyFlag;
  header.width = static_cast<uint16_t>(m_width);
  header.height = static_cast<uint16_t>(m_height);
  header.keyReference = m_lastKeyFrame;
  header.frameNumber = m_frameNumber;
  header.pieceCount = static_cast<uint32_t>(count);
  // This 1050-byte buffer is overwritten by each following piece.
  uint8_t piece[kPieceBufferSize];
  for (size_t index = 0; index < count; ++index) {
    header.pieceIndex = static_cast<uint32_t>(index);
    header.dataLength = static_cast<uint32_t>(index < full ? kPieceDataSize : rest);
    const size_t pieceLength =
        WritePiece(piece, sizeof(piece), header, bitstream + index * kPieceDataSize);
    if (pieceLength == 0) return false;
    m_listeners.Fire(&IVideoEncoderEvent::OnEncoded, piece, static_cast<uint32_t>(pieceLength));
  }
  return true;
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
