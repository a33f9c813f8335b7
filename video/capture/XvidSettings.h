// The capture engine's XviD settings, as the structures xvid_encore and xvid_decore take:
// the engine's codec and the tests' bare-XviD reference fill them here, so the two always
// code alike. Bytes only; includes xvid.h.
#pragma once

#include <xvid.h>

#include <cstdint>

namespace XvidSettings {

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

// The encoder's creation; single and plugin must outlive the XVID_ENC_CREATE call.
inline void FillEncoderCreate(int width, int height, xvid_plugin_single_t* single,
                              xvid_enc_plugin_t* plugin, xvid_enc_create_t* create) {
  *single = {};
  single->version = XVID_VERSION;
  single->bitrate = kBitrate;
  *plugin = {xvid_plugin_single, single};
  *create = {};
  create->version = XVID_VERSION;
  create->profile = kProfile;
  create->width = width;
  create->height = height;
  create->num_plugins = 1;
  create->plugins = plugin;
  create->fincr = kFrameRateIncrement;
  create->fbase = kFrameRateBase;
  create->max_key_interval = kMaxKeyInterval;
  create->bquant_ratio = kBQuantRatio;
  create->bquant_offset = kBQuantOffset;
}

// One frame to encode: BGR rows of width x 3 bytes in, the bitstream out (no length limit:
// XviD does not honour one).
inline void FillEncodeFrame(const void* pixels, int width, void* bitstream,
                            xvid_enc_frame_t* frame) {
  *frame = {};
  frame->version = XVID_VERSION;
  frame->input.csp = XVID_CSP_BGR;
  frame->input.plane[0] = const_cast<void*>(pixels);
  frame->input.stride[0] = width * kBytesPerPixel;
  frame->vop_flags = kVopPresets[kQuality];
  frame->motion = kMotionPresets[kQuality];
  frame->type = XVID_TYPE_AUTO;
  frame->quant = kQuantiser;
  frame->bitstream = bitstream;
  frame->length = -1;
}

// One decode step over length bytes into BGR rows of width x 3 bytes (csp XVID_CSP_NULL
// decodes without writing a picture).
inline void FillDecodeFrame(const uint8_t* bitstream, int length, void* output, int width, int csp,
                            xvid_dec_frame_t* frame) {
  *frame = {};
  frame->version = XVID_VERSION;
  frame->bitstream = const_cast<uint8_t*>(bitstream);
  frame->length = length;
  frame->output.csp = csp;
  frame->output.plane[0] = output;
  frame->output.stride[0] = width * kBytesPerPixel;
}

}  // namespace XvidSettings
