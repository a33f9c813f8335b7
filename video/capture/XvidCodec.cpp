#include "video/capture/XvidCodec.h"

#include <xvid.h>

#include "video/capture/XvidInit.h"
#include "video/capture/XvidSettings.h"

using namespace XvidSettings;

namespace {

// Scratch room per frame beyond the raw picture: an intra frame of noise can exceed it.
constexpr size_t kScratchSlack = 65536;

}  // namespace

CxvidVideoCodec::CxvidVideoCodec()
    : m_mode(kEncoder),
      m_width(0),
      m_height(0),
      m_encoder(nullptr),
      m_decoder(nullptr),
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
    xvid_plugin_single_t single;
    xvid_enc_plugin_t plugin;
    xvid_enc_create_t create;
    FillEncoderCreate(width, height, &single, &plugin, &create);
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
  xvid_enc_frame_t frame;
  FillEncodeFrame(pixels, m_width, m_scratch.data(), &frame);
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
    xvid_dec_frame_t frame;
    // Until a VOL header of our size was seen, XviD decodes without writing a picture.
    FillDecodeFrame(in + used, static_cast<int>(length - used), output, m_width,
                    m_sizeMatches ? XVID_CSP_BGR : XVID_CSP_NULL, &frame);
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
