// The XviD library as the engine reaches it: through xvidcore.dll (the Wine bridge in tests),
// initialised once by CamrillInitXvid. One frame encoded and decoded back.
#include <gtest/gtest.h>
#include <xvid.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "video/capture/XvidInit.h"

namespace {

// The bitstream buffer is sized from these dimensions: one raw BGR frame of 320 by 240 pixels at
// three bytes each.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Bytes are row-major, three per pixel. The first byte rises with x (at most 319*255/320 = 254),
// the second with y, and the third with (x+y)/3, which peaks at (319+239)/3 = 186, so every value
// fits in a byte.
std::vector<uint8_t> GradientFrame() {
  std::vector<uint8_t> frame(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &frame[(y * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>((x + y) / 3);
    }
  }
  return frame;
}

TEST(XvidBridge, InitialisationRunsOnceAndSucceeds) {
  // A second call must return 0 as well; it may not fail because initialisation already ran.
  EXPECT_EQ(0, CamrillInitXvid());
  EXPECT_EQ(0, CamrillInitXvid());
}

TEST(XvidBridge, OneFrameEncodesAndDecodesBack) {
  ASSERT_EQ(0, CamrillInitXvid());

  xvid_plugin_single_t single = {};
  single.version = XVID_VERSION;
  xvid_enc_plugin_t plugin = {xvid_plugin_single, &single};
  xvid_enc_create_t create = {};
  create.version = XVID_VERSION;
  create.profile = XVID_PROFILE_AS_L4;
  create.width = kWidth;
  create.height = kHeight;
  create.num_plugins = 1;
  create.plugins = &plugin;
  create.fincr = 1;
  create.fbase = 25;
  create.max_key_interval = 10;
  // The create call gets no handle; on success xvid_encore writes the new encoder's handle into
  // create.handle.
  ASSERT_EQ(0, xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr));

  std::vector<uint8_t> frame = GradientFrame();
  std::vector<uint8_t> bitstream(kWidth * kHeight * 3);
  xvid_enc_frame_t encode = {};
  encode.version = XVID_VERSION;
  encode.input.csp = XVID_CSP_BGR;
  encode.input.plane[0] = frame.data();
  encode.input.stride[0] = kWidth * 3;
  encode.vop_flags = 0x8E;
  encode.motion = 0x3C53;
  encode.type = XVID_TYPE_AUTO;
  encode.quant = 4;
  encode.bitstream = bitstream.data();
  encode.length = -1;
  int size = xvid_encore(create.handle, XVID_ENC_ENCODE, &encode, nullptr);
  ASSERT_GT(size, 0);
  // The first frame of a new encoder has to come out as a keyframe.
  EXPECT_TRUE(encode.out_flags & XVID_KEYFRAME);
  xvid_encore(create.handle, XVID_ENC_DESTROY, nullptr, nullptr);

  xvid_dec_create_t decCreate = {};
  decCreate.version = XVID_VERSION;
  ASSERT_EQ(0, xvid_decore(nullptr, XVID_DEC_CREATE, &decCreate, nullptr));
  std::vector<uint8_t> picture(kWidth * kHeight * 3);
  int used = 0;
  int type = 0;
  // A decode call can use up bytes without producing a picture and report a type of zero or below,
  // so the rest of the bitstream is fed again until a picture comes or the bytes run out.
  while (used < size && type <= 0) {
    xvid_dec_frame_t decode = {};
    decode.version = XVID_VERSION;
    decode.bitstream = bitstream.data() + used;
    decode.length = size - used;
    decode.output.csp = XVID_CSP_BGR;
    decode.output.plane[0] = picture.data();
    decode.output.stride[0] = kWidth * 3;
    xvid_dec_stats_t stats = {};
    stats.version = XVID_VERSION;
    int consumed = xvid_decore(decCreate.handle, XVID_DEC_DECODE, &decode, &stats);
    // Each call must use up at least one byte, or the loop would never move forward.
    ASSERT_GT(consumed, 0);
    used += consumed;
    type = stats.type;
  }
  xvid_decore(decCreate.handle, XVID_DEC_DESTROY, nullptr, nullptr);
  ASSERT_GT(type, 0);

  double error = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    double d = double(frame[i]) - double(picture[i]);
    error += d * d;
  }
  // PSNR is 10*log10(255^2/MSE) over every byte, so above 30 dB means a mean squared error below
  // about 65. A perfect copy gives zero error and an infinite PSNR, which still passes.
  double psnr = 10.0 * std::log10(255.0 * 255.0 / (error / frame.size()));
  EXPECT_GT(psnr, 30.0);
}

}  // namespace
