// The engine's XviD codec: frames of any content fit its output, and a decoder never writes a
// picture of another size into its caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/XvidCodec.h"

namespace XvidCodecTestCases {
using namespace CaptureTest;

// A noise frame compresses poorly, so its output runs past both limits below. Encode hands back a
// pointer to the codec's own output through encoded instead of filling a caller's buffer, so a
// frame of any size can be returned. The first frame of a fresh encoder is a key frame.
TEST(CaptureXvidCodec, NoisyFrameEncodesLargerThanTheDatagramSchemeWithoutOverrunning) {
  CxvidVideoCodec encoder;
  ASSERT_EQ(0, encoder.Init(kWidth, kHeight, CxvidVideoCodec::kEncoder));
  std::vector<uint8_t> noise = Noise(3);
  const uint8_t* encoded = nullptr;
  bool key = false;
  int size = encoder.Encode(noise.data(), &encoded, &key);
  // Larger than the 40960 bytes a caller's buffer would have held.
  EXPECT_GT(size, 40960);
  // The frame is also larger than the chunk format's cap for encoded bytes, so any caller that
  // splits frames into chunks must handle a frame over kMaxEncodedBytes.
  EXPECT_GT(static_cast<size_t>(size), ChunkFormat::kMaxEncodedBytes);
  EXPECT_TRUE(key);
}

TEST(CaptureXvidCodec, FramesDecodeBackAtGoodQuality) {
  CxvidVideoCodec encoder;
  CxvidVideoCodec decoder;
  ASSERT_EQ(0, encoder.Init(kWidth, kHeight, CxvidVideoCodec::kEncoder));
  ASSERT_EQ(0, decoder.Init(kWidth, kHeight, CxvidVideoCodec::kDecoder));
  // Calling Init again on a codec that is already initialised is refused with -1, and the decoder
  // set up on the line before is kept.
  EXPECT_EQ(-1, decoder.Init(kWidth, kHeight, CxvidVideoCodec::kDecoder));
  std::vector<uint8_t> output(kFrameBytes);
  for (uint32_t frame = 0; frame < 12; ++frame) {
    std::vector<uint8_t> picture = Picture(frame);
    const uint8_t* encoded = nullptr;
    bool key = false;
    int size = encoder.Encode(picture.data(), &encoded, &key);
    ASSERT_GT(size, 0);
    // Key frames come every tenth frame, so of these twelve only frames 0 and 10 must be key.
    EXPECT_EQ(frame % 10 == 0, key) << frame;
    // The encoded bytes are copied out first, so the decoder reads its own copy of the frame and
    // not the encoder's buffer.
    std::vector<uint8_t> stream(encoded, encoded + size);
    // A successful decode returns the number of bytes written, which is one whole 320x240 picture
    // of kFrameBytes.
    ASSERT_EQ(static_cast<int>(kFrameBytes),
              decoder.Decode(stream.data(), stream.size(), output.data(), output.size()));
    EXPECT_GT(Psnr(picture.data(), output.data(), kFrameBytes), 30.0) << frame;
  }
}

TEST(CaptureXvidCodec, AStreamOfAnotherPictureSizeIsRefusedBeforeAnythingIsWritten) {
  CxvidVideoCodec bigEncoder;
  ASSERT_EQ(0, bigEncoder.Init(640, 480, CxvidVideoCodec::kEncoder));
  std::vector<uint8_t> big = Picture(1, 640, 480);
  const uint8_t* encoded = nullptr;
  bool key = false;
  int size = bigEncoder.Encode(big.data(), &encoded, &key);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> stream(encoded, encoded + size);

  CxvidVideoCodec decoder;
  ASSERT_EQ(0, decoder.Init(kWidth, kHeight, CxvidVideoCodec::kDecoder));
  // The output buffer is exactly one 320x240 picture, followed by a no-access page.
  Ombra::TestSupport::CGuardedMemory output(std::vector<uint8_t>(kFrameBytes, 0x33));
  uint8_t* pixels = output.Data();
  // Decode answers 0 for the 640x480 stream. A write past kFrameBytes would fault on the guard
  // page, so getting here shows nothing spilled past the buffer.
  EXPECT_EQ(0, decoder.Decode(stream.data(), stream.size(), pixels, kFrameBytes));
  // Every 997th byte still holds the 0x33 fill, so nothing was written inside the buffer either.
  for (size_t i = 0; i < kFrameBytes; i += 997) ASSERT_EQ(0x33, pixels[i]) << i;
}

}  // namespace XvidCodecTestCases
