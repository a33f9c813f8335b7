#include "video/channel/XvidCodec.h"

#include <xvid.h>

#include <cstring>

#include "video/capture/XvidInit.h"

namespace {

constexpr int kProfileAdvancedSimpleL4 = 0xF4;
constexpr int kBytesPerPixel = 3;
constexpr int kBframeQuantRatio = 150;
constexpr int kBframeQuantOffset = 100;
// Quality preset 6 of the motion-search and VOP flags.
constexpr int kMotionFlags = 0x3C53;
constexpr int kVopFlags = 0x8E;

}  // namespace

xvidCodec::xvidCodec() = default;

xvidCodec::~xvidCodec() {
  if (m_encoder != nullptr) xvid_encore(m_encoder, XVID_ENC_DESTROY, nullptr, nullptr);
  if (m_decoder != nullptr) xvid_decore(m_decoder, XVID_DEC_DESTROY, nullptr, nullptr);
}

int xvidCodec::Init(int mode, int width, int height, int quantiser, int maxKeyInterval) {
  if (width <= 0 || height <= 0) return XVID_ERR_FAIL;
  if (mode == 0 ? m_encoder != nullptr : m_decoder != nullptr) return -1;
  m_mode = mode;
  m_width = width;
  m_height = height;
  m_quantiser = quantiser;
  m_maxKeyInterval = maxKeyInterval;
  const int global = CamrillInitXvid();
  if (global < 0) return global;
  return mode == 0 ? CreateEncoder() : CreateDecoder();
}

int xvidCodec::CreateEncoder() {
  xvid_plugin_single_t single;
  std::memset(&single, 0, sizeof(single));
  single.version = kXvidStructVersion;
  xvid_enc_plugin_t plugins[1];
  plugins[0].func = xvid_plugin_single;
  plugins[0].param = &single;

  xvid_enc_create_t create;
  std::memset(&create, 0, sizeof(create));
  create.version = kXvidStructVersion;
  create.profile = kProfileAdvancedSimpleL4;
  create.width = m_width;
  create.height = m_height;
  create.plugins = plugins;
  create.num_plugins = 1;
  create.fincr = 1;
  create.fbase = static_cast<int>(m_frameRate);
  create.max_key_interval =
      m_maxKeyInterval > 0 ? m_maxKeyInterval : static_cast<int>(m_frameRate * 10);
  create.bquant_ratio = kBframeQuantRatio;
  create.bquant_offset = kBframeQuantOffset;
  const int result = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
  if (result < 0) return result;
  m_encoder = create.handle;
  return 0;
}

int xvidCodec::CreateDecoder() {
  m_picture.assign(static_cast<size_t>(m_width) * m_height * kBytesPerPixel, 0);
  xvid_dec_create_t create;
  std::memset(&create, 0, sizeof(create));
  create.version = kXvidStructVersion;
  // Width and height 0: taken from the stream.
  const int result = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
  if (result < 0) return result;
  m_decoder = create.handle;
  m_streamFits = false;
  return 0;
}

int xvidCodec::Close() {
  if (m_mode == 0) {
    if (m_encoder != nullptr) xvid_encore(m_encoder, XVID_ENC_DESTROY, nullptr, nullptr);
    m_encoder = nullptr;
  } else {
    if (m_decoder != nullptr) xvid_decore(m_decoder, XVID_DEC_DESTROY, nullptr, nullptr);
    m_decoder = nullptr;
  }
  return 0;
}

int xvidCodec::Encode(const void* pixels, int length, void* output, int* outputLength,
                      int* keyFlag) {
  if (outputLength != nullptr) *outputLength = 0;
  if (keyFlag != nullptr) *keyFlag = 0;
  if (m_encoder == nullptr || output == nullptr) return -1;
  xvid_enc_frame_t frame;
  std::memset(&frame, 0, sizeof(frame));
  frame.version = kXvidStructVersion;
  frame.bitstream = output;
  frame.length = -1;  // XviD takes no limit; the caller's buffer holds any frame
  frame.input.csp = pixels != nullptr ? XVID_CSP_BGR : XVID_CSP_NULL;
  frame.input.plane[0] = const_cast<void*>(pixels);
  frame.input.stride[0] = m_width * kBytesPerPixel;
  frame.vop_flags = kVopFlags;
  frame.motion = kMotionFlags;
  frame.type = XVID_TYPE_AUTO;
  frame.quant = m_quantiser;
  const int produced = xvid_encore(m_encoder, XVID_ENC_ENCODE, &frame, nullptr);
  if (produced > 0) {
    if (outputLength != nullptr) *outputLength = produced;
    if (keyFlag != nullptr) *keyFlag = frame.out_flags & XVID_KEYFRAME;
  }
  return produced;
}

int xvidCodec::Decode(const void* bitstream, int length, void* output, int* outputLength) {
  if (outputLength != nullptr) *outputLength = 0;
  if (m_decoder == nullptr || bitstream == nullptr || length <= 0 || output == nullptr) return -1;
  const unsigned char* position = static_cast<const unsigned char*>(bitstream);
  int left = length;
  while (left > 0) {
    xvid_dec_frame_t frame;
    std::memset(&frame, 0, sizeof(frame));
    frame.version = kXvidStructVersion;
    frame.bitstream = const_cast<unsigned char*>(position);
    frame.length = left;
    // XviD reports a VOL in a call of its own before the picture behind it, so the size is
    // known before anything is written; a picture of another size is decoded to nowhere.
    frame.output.csp = m_streamFits ? XVID_CSP_BGR : XVID_CSP_NULL;
    frame.output.plane[0] = output;
    frame.output.stride[0] = m_width * kBytesPerPixel;
    xvid_dec_stats_t stats;
    std::memset(&stats, 0, sizeof(stats));
    stats.version = kXvidStructVersion;
    const int used = xvid_decore(m_decoder, XVID_DEC_DECODE, &frame, &stats);
    if (used < 0 || used > left) return -1;
    if (stats.type == XVID_TYPE_VOL) {
      m_streamFits = stats.data.vol.width == m_width && stats.data.vol.height == m_height;
    } else if (stats.type > 0) {
      if (!m_streamFits) return -1;
      if (outputLength != nullptr) *outputLength = m_width * m_height * kBytesPerPixel;
      return 0;
    }
    if (used == 0) break;
    position += used;
    left -= used;
  }
  return 0;
}
