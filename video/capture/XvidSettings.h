// XviD's settings as the structures xvid_encore and xvid_decore take. The one XviD core
// (XvidCore.h) behind the capture engine's and the channel's codecs, and the tests' bare-XviD
// reference, fill them here, so they always code alike. Bytes only; includes xvid.h.
#pragma once

#include <xvid.h>

#include <cstdint>

namespace XvidSettings {

// Structure version of XviD's 1.1 interface; the library checks only its major number.
constexpr int kStructVersion = 0x10183;
constexpr int kProfile = 0xF4;  // Advanced Simple profile, level 4
constexpr int kBQuantRatio = 150;
constexpr int kBQuantOffset = 100;
// Motion-search and VOP flag presets by quality index; index 6 is used.
constexpr int kMotionPresets[] = {0, 0x1, 0x11, 0x53, 0x3053, 0x3053, 0x3C53};
constexpr int kVopPresets[] = {0, 0, 0x2, 0x6, 0x6, 0xE, 0x8E};
constexpr int kQuality = 6;
constexpr int kBytesPerPixel = 3;

// What differs between the encoders of the capture engine and of the channels.
struct EncoderSettings {
  int frameRateIncrement;
  int frameRateBase;
  int maxKeyInterval;  // frames
  int quantiser;
  int bitrate;      // bit/s of the single-pass rate control; 0 = XviD's default
  bool statistics;  // ask XviD for a statistics record with every frame
};

// The capture engine's encoder: 25 frames a second, a key frame at most every 10.
constexpr int kFrameRateIncrement = 1;
constexpr int kFrameRateBase = 25;
constexpr int kMaxKeyInterval = 10;
constexpr int kQuantiser = 8;
constexpr int kBitrate = 40960;
constexpr EncoderSettings kCaptureEncoder = {kFrameRateIncrement, kFrameRateBase, kMaxKeyInterval,
                                             kQuantiser,          kBitrate,       true};

// The encoder's creation; single and plugin must outlive the XVID_ENC_CREATE call.
inline void FillEncoderCreate(const EncoderSettings& settings, int width, int height,
                              xvid_plugin_single_t* single, xvid_enc_plugin_t* plugin,
                              xvid_enc_create_t* create) {
  *single = {};
  single->version = kStructVersion;
  single->bitrate = settings.bitrate;
  *plugin = {xvid_plugin_single, single};
  *create = {};
  create->version = kStructVersion;
  create->profile = kProfile;
  create->width = width;
  create->height = height;
  create->num_plugins = 1;
  create->plugins = plugin;
  create->fincr = settings.frameRateIncrement;
  create->fbase = settings.frameRateBase;
  create->max_key_interval = settings.maxKeyInterval;
  create->bquant_ratio = kBQuantRatio;
  create->bquant_offset = kBQuantOffset;
}

inline void FillEncoderCreate(int width, int height, xvid_plugin_single_t* single,
                              xvid_enc_plugin_t* plugin, xvid_enc_create_t* create) {
  FillEncoderCreate(kCaptureEncoder, width, height, single, plugin, create);
}

// One frame to encode: BGR rows of width x 3 bytes in (null pixels flush the encoder), the
// bitstream out (no length limit: XviD does not honour one).
inline void FillEncodeFrame(const EncoderSettings& settings, const void* pixels, int width,
                            void* bitstream, xvid_enc_frame_t* frame) {
  *frame = {};
  frame->version = kStructVersion;
  frame->input.csp = pixels != nullptr ? XVID_CSP_BGR : XVID_CSP_NULL;
  frame->input.plane[0] = const_cast<void*>(pixels);
  frame->input.stride[0] = width * kBytesPerPixel;
  frame->vop_flags = kVopPresets[kQuality];
  frame->motion = kMotionPresets[kQuality];
  frame->type = XVID_TYPE_AUTO;
  frame->quant = settings.quantiser;
  frame->bitstream = bitstream;
  frame->length = -1;
}

inline void FillEncodeFrame(const void* pixels, int width, void* bitstream,
                            xvid_enc_frame_t* frame) {
  FillEncodeFrame(kCaptureEncoder, pixels, width, bitstream, frame);
}

// One decode step over length bytes into BGR rows of width x 3 bytes (csp XVID_CSP_NULL
// decodes without writing a picture).
inline void FillDecodeFrame(const uint8_t* bitstream, int length, void* output, int width, int csp,
                            xvid_dec_frame_t* frame) {
  *frame = {};
  frame->version = kStructVersion;
  frame->bitstream = const_cast<uint8_t*>(bitstream);
  frame->length = length;
  frame->output.csp = csp;
  frame->output.plane[0] = output;
  frame->output.stride[0] = width * kBytesPerPixel;
}

}  // namespace XvidSettings
