/*
 * Wraps the one XviD core for a single direction. Init picks encoder or decoder by mode and
 * creates it for the picture size; Encode and Decode pass through to the core and turn its results
 * into byte counts or 0/-1; Close destroys whichever side m_mode names. Init must succeed before
 * Encode or Decode do anything useful.
 */
#include "video/channel/XvidCodec.h"

#include "video/capture/XvidInit.h"

namespace {
constexpr int kEncoderMode = 0;
}  // namespace

int xvidCodec::Init(int mode, int width, int height, int quantiser, int maxKeyInterval) {
  if (width <= 0 || height <= 0) return XVID_ERR_FAIL;
  // Checked before any member changes, so a refused second Init of the same mode leaves the
  // earlier settings in place.
  if (mode == kEncoderMode ? m_core.HasEncoder() : m_core.HasDecoder()) return -1;
  m_mode = mode;
  m_quantiser = quantiser;
  m_maxKeyInterval = maxKeyInterval;
  const int global = CamrillInitXvid();
  if (global < 0) return global;
  if (mode != kEncoderMode) {
    // The decoder's picture buffer is sized before the core is made, e.g. 160 x 120 x 3 = 57600
    // bytes.
    m_picture.assign(static_cast<size_t>(width) * height * XvidSettings::kBytesPerPixel, 0);
    return m_core.CreateDecoder(width, height);
  }
  const int frameRate = static_cast<int>(m_frameRate);
  // A non-positive key interval falls back to ten times the frame rate, 100 frames at the default
  // 10.
  const XvidSettings::EncoderSettings settings = {
      1,           frameRate, m_maxKeyInterval > 0 ? m_maxKeyInterval : frameRate * 10,
      m_quantiser, 0,         false};
  return m_core.CreateEncoder(width, height, settings);
}

int xvidCodec::Close() {
  if (m_mode == kEncoderMode)
    m_core.DestroyEncoder();
  else
    m_core.DestroyDecoder();
  return 0;
}

int xvidCodec::Encode(const void* pixels, int length, void* output, int* outputLength,
                      int* keyFlag) {
  if (outputLength != nullptr) *outputLength = 0;
  if (keyFlag != nullptr) *keyFlag = 0;
  if (!m_core.HasEncoder() || output == nullptr) return -1;
  int flags = 0;
  const int produced = m_core.Encode(pixels, output, &flags);
  if (produced > 0) {
    if (outputLength != nullptr) *outputLength = produced;
    // The mask keeps only XviD's key bit, so keyFlag ends as 2 or 0.
    if (keyFlag != nullptr) *keyFlag = flags & XVID_KEYFRAME;
  }
  return produced;
}

int xvidCodec::Decode(const void* bitstream, int length, void* output, int* outputLength) {
  if (outputLength != nullptr) *outputLength = 0;
  if (bitstream == nullptr || length <= 0 || output == nullptr) return -1;
  switch (m_core.Decode(static_cast<const unsigned char*>(bitstream), static_cast<size_t>(length),
                        output)) {
    case CXvidCore::Decoded::kPicture:
      if (outputLength != nullptr) *outputLength = static_cast<int>(m_core.PictureBytes());
      return 0;
    case CXvidCore::Decoded::kNoPicture:
      return 0;
    case CXvidCore::Decoded::kFailed:
      break;
  }
  return -1;
}
