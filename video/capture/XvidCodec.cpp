#include "video/capture/XvidCodec.h"

#include <xvid.h>

#include "video/capture/XvidInit.h"

namespace {

// Encoder settings of the engine's own stream.
constexpr int kProfile = 0xF4;  // Advanced Simple profile, level 4
constexpr int kFrameRateIncrement = 1;
constexpr int kFrameRateBase = 25;
constexpr int kMaxKeyInterval = 10;
constexpr int kQuantiser = 8;
constexpr int kBitrate = 40960;
constexpr int kBQuantRatio = 150;
constexpr int kBQuantOffset = 100;
// Motion-search and VOP flag presets by quality index; index 6 is used.
constexpr int kMotionPresets[] = {0, 0x1, 0x11, 0x53, 0x3053, 0x3053, 0x3C53};
constexpr int kVopPresets[] = {0, 0, 0x2, 0x6, 0x6, 0xE, 0x8E};
constexpr int kQuality = 6;
constexpr int kBytesPerPixel = 3;
// Scratch room per frame beyond the raw picture: an intra frame of noise can exceed it.
constexpr size_t kScratchSlack = 65536;

}  // namespace

CxvidVideoCodec::CxvidVideoCodec()
    : m_mode(kEncoder), m_width(0), m_height(0), m_encoder(nullptr), m_decoder(nullptr),
      m_sizeMatches(false) {}

CxvidVideoCodec::~CxvidVideoCodec() { Close(); }

int CxvidVideoCodec::Init(int width, int height, int mode) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return -1;
  if ((mode == kEncoder && m_encoder) || (mode != kEncoder && m_decoder)) return -1;
  if (CamrillInitXvid() < 0) return -1;
  m_mode = mode == kEncoder ? kEncoder : kDecoder;
  m_width = width;
  m_height = height;
  if (m_mode == kEncoder) {
    xvid_plugin_single_t single = {};
    single.version = XVID_VERSION;
    single.bitrate = kBitrate;
    xvid_enc_plugin_t plugin = {xvid_plugin_single, &single};
    xvid_enc_create_t create = {};
    create.version = XVID_VERSION;
    create.profile = kProfile;
    create.width = width;
    create.height = height;
    create.num_plugins = 1;
    create.plugins = &plugin;
    create.fincr = kFrameRateIncrement;
    create.fbase = kFrameRateBase;
    create.max_key_interval = kMaxKeyInterval;
    create.bquant_ratio = kBQuantRatio;
    create.bquant_offset = kBQuantOffset;
    int result = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    if (result < 0) return result;
    m_encoder = create.handle;
    m_scratch.assign(static_cast<size_t>(width) * height * kBytesPerPixel * 2 + kScratchSlack, 0);
    return 0;
  }
  xvid_dec_create_t create = {};
  create.version = XVID_VERSION;
  int result = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
  if (result < 0) return result;
  m_decoder = create.handle;
  m_sizeMatches = false;
  return 0;
}

void CxvidVideoCodec::Close() {
  if (m_encoder) xvid_encore(m_encoder, XVID_ENC_DESTROY, nullptr, nullptr);
  if (m_decoder) xvid_decore(m_decoder, XVID_DEC_DESTROY, nullptr, nullptr);
  m_encoder = nullptr;
  m_decoder = nullptr;
  m_sizeMatches = false;
}

int CxvidVideoCodec::Encode(const void* pixels, const uint8_t** encoded, bool* keyFrame) {
  if (m_encoder == nullptr || pixels == nullptr) return -1;
  xvid_enc_frame_t frame = {};
  frame.version = XVID_VERSION;
  frame.input.csp = XVID_CSP_BGR;
  frame.input.plane[0] = const_cast<void*>(pixels);
  frame.input.stride[0] = m_width * kBytesPerPixel;
  frame.vop_flags = kVopPresets[kQuality];
  frame.motion = kMotionPresets[kQuality];
  frame.type = XVID_TYPE_AUTO;
  frame.quant = kQuantiser;
  frame.bitstream = m_scratch.data();
  frame.length = -1;
  xvid_enc_stats_t stats = {};
  stats.version = XVID_VERSION;
  int size = xvid_encore(m_encoder, XVID_ENC_ENCODE, &frame, &stats);
  *encoded = m_scratch.data();
  *keyFrame = (frame.out_flags & XVID_KEYFRAME) != 0;
  return size;
}

int CxvidVideoCodec::Decode(const void* bitstream, size_t length, void* output,
                            size_t outputBytes) {
  size_t picture = static_cast<size_t>(m_width) * m_height * kBytesPerPixel;
  if (m_decoder == nullptr || bitstream == nullptr || output == nullptr || outputBytes < picture)
    return 0;
  const uint8_t* in = static_cast<const uint8_t*>(bitstream);
  size_t used = 0;
  while (used < length) {
    xvid_dec_frame_t frame = {};
    frame.version = XVID_VERSION;
    frame.bitstream = const_cast<uint8_t*>(in + used);
    frame.length = static_cast<int>(length - used);
    // Until a VOL header of our size was seen, XviD decodes without writing a picture.
    frame.output.csp = m_sizeMatches ? XVID_CSP_BGR : XVID_CSP_NULL;
    frame.output.plane[0] = output;
    frame.output.stride[0] = m_width * kBytesPerPixel;
    xvid_dec_stats_t stats = {};
    stats.version = XVID_VERSION;
    int consumed = xvid_decore(m_decoder, XVID_DEC_DECODE, &frame, &stats);
    if (consumed <= 0 || static_cast<size_t>(consumed) > length - used) return 0;
    used += static_cast<size_t>(consumed);
    if (stats.type == XVID_TYPE_VOL) {
      m_sizeMatches = stats.data.vol.width == m_width && stats.data.vol.height == m_height;
      continue;
    }
    if (stats.type > 0) return m_sizeMatches ? static_cast<int>(picture) : 0;
  }
  return 0;
}
