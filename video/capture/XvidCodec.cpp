/*
 * Wraps one CXvidCore as an encoder or a decoder at one picture size. Init checks the size and
 * mode, runs XviD's process-wide set-up and creates the core's handle; for an encoder it also
 * sizes the scratch buffer that Encode hands back.
 */
#include "video/capture/XvidCodec.h"

#include "video/capture/XvidInit.h"

using namespace XvidSettings;

namespace {

// Scratch room per frame beyond the raw picture: an intra frame of noise can exceed it.
constexpr size_t kScratchSlack = 65536;
constexpr int kLargestSide = 4096;

}  // namespace

int CxvidVideoCodec::Init(int width, int height, int mode) {
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return -1;
  // A second Init of the same mode is refused, so the existing handle is never overwritten.
  if (mode == kEncoder ? m_core.HasEncoder() : m_core.HasDecoder()) return -1;
  if (CamrillInitXvid() < 0) return -1;
  if (mode != kEncoder) return m_core.CreateDecoder(width, height);
  int result = m_core.CreateEncoder(width, height, kCaptureEncoder);
  // The buffer is twice the raw picture plus the slack: at 640 x 480 that is 640*480*3*2 + 65536 =
  // 1,908,736 bytes.
  if (result == 0)
    m_scratch.assign(static_cast<size_t>(width) * height * kBytesPerPixel * 2 + kScratchSlack, 0);
  return result;
}

void CxvidVideoCodec::Close() {
  m_core.DestroyEncoder();
  m_core.DestroyDecoder();
}

int CxvidVideoCodec::Encode(const void* pixels, const uint8_t** encoded, bool* keyFrame) {
  if (!m_core.HasEncoder() || pixels == nullptr) return -1;
  int flags = 0;
  int size = m_core.Encode(pixels, m_scratch.data(), &flags);
  *encoded = m_scratch.data();
  *keyFrame = (flags & XVID_KEYFRAME) != 0;
  return size;
}

int CxvidVideoCodec::Decode(const void* bitstream, size_t length, void* output,
                            size_t outputBytes) {
  // The output is checked before decoding, so XviD never writes past a short output buffer.
  if (outputBytes < m_core.PictureBytes()) return 0;
  return m_core.Decode(static_cast<const uint8_t*>(bitstream), length, output) ==
                 CXvidCore::Decoded::kPicture
             ? static_cast<int>(m_core.PictureBytes())
             : 0;
}
