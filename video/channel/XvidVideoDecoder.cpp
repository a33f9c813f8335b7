/*
 * Feeds each received piece through ReadPiece and the frame assembler, decodes a frame once the
 * assembler reports it ready, and fires OnDecoded with the BITMAPINFO built by Init. Until Init
 * succeeds there is no assembler, so OnPiece drops every piece.
 */
#include "video/channel/XvidVideoDecoder.h"

#include <cstring>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

namespace {
constexpr int kDecoderMode = 1;
constexpr WORD kBitsPerPixel = 24;
}  // namespace

CxvidVideoDecoder::CxvidVideoDecoder() { std::memset(&m_header, 0, sizeof(m_header)); }

int CxvidVideoDecoder::Init(int width, int height, int quantiser, int maxKeyInterval) {
  const int result = m_codec.Init(kDecoderMode, width, height, quantiser, maxKeyInterval);
  if (result != 0) return result;
  m_width = width;
  m_height = height;
  std::memset(&m_header, 0, sizeof(m_header));
  m_header.bmiHeader.biSize = sizeof(BITMAPINFO);
  m_header.bmiHeader.biWidth = width;
  m_header.bmiHeader.biHeight = height;
  m_header.bmiHeader.biPlanes = 1;
  m_header.bmiHeader.biBitCount = kBitsPerPixel;
  m_header.bmiHeader.biSizeImage =
      static_cast<DWORD>(width) * height * XvidSettings::kBytesPerPixel;
  // Bounds the assembler by the same MaxPieceCount the encoder checks for this size, and by
  // kMaxPendingFrames.
  m_assembler.reset(new CFrameAssembler(MaxPieceCount(width, height), kMaxPendingFrames));
  return 0;
}

void CxvidVideoDecoder::OnPiece(const uint8_t* piece, uint32_t length) {
  if (piece == nullptr || length == 0 || !m_assembler) return;
  PieceHeader header;
  const uint8_t* data = nullptr;
  if (!ReadPiece(piece, length, header, data)) return;
  // Only a kDecode outcome leads to decoding; any other outcome ends the call once the piece is
  // handed over.
  if (m_assembler->Add(header, data) != CFrameAssembler::Outcome::kDecode) return;
  int produced = 0;
  const int result =
      m_codec.Decode(m_assembler->Bitstream(), static_cast<int>(m_assembler->BitstreamLength()),
                     m_codec.Picture(), &produced);
  // A decode that yields no picture is reported as a failure too, so the assembler hears of every
  // ready frame that did not reach the listeners.
  if (result != 0 || produced <= 0) {
    m_assembler->OnDecodeFailed();
    return;
  }
  m_listeners.Fire(&IVideoDecoderEvent::OnDecoded, static_cast<const BITMAPINFO*>(&m_header),
                   static_cast<const void*>(m_codec.Picture()));
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
