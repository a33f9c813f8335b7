// The XviD library as the engine reaches it: through xvidcore.dll (the Wine bridge in tests),
// initialised once by CamrillInitXvid. One frame encoded and decoded back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/capture/RawXvid.h"
#include "video/capture/XvidInit.h"

namespace XvidBridgeTestCases {
using namespace CaptureTest;

TEST(XvidBridge, InitialisationRunsOnceAndSucceeds) {
  EXPECT_EQ(0, CamrillInitXvid());
  EXPECT_EQ(0, CamrillInitXvid());
}

TEST(XvidBridge, OneFrameEncodesAndDecodesBack) {
  ASSERT_EQ(0, CamrillInitXvid());
  CRawXvidEncoder encoder(kWidth, kHeight);
  ASSERT_EQ(0, encoder.Created());
  std::vector<uint8_t> frame = Picture(0);
  bool key = false;
  int size = encoder.Encode(frame.data(), &key);
  ASSERT_GT(size, 0);
  EXPECT_TRUE(key);

  CRawXvidDecoder decoder(kWidth);
  ASSERT_EQ(0, decoder.Created());
  std::vector<uint8_t> picture(kWidth * kHeight * 3);
  ASSERT_TRUE(decoder.Decode(encoder.Output(), size, picture.data()));
  EXPECT_GT(Psnr(frame.data(), picture.data(), frame.size()), 30.0);
}

}  // namespace XvidBridgeTestCases
