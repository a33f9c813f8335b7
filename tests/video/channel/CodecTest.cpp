/*
 * Tests the channel's XviD encoder and decoder at the piece level. The encoder splits each coded
 * frame into pieces of at most 1024 data bytes behind a header, and the decoder reassembles them
 * and hands out 24-bit pictures. The ChannelCodec fixture wires an encoder and a decoder to
 * recorders, and its Encode and Deliver helpers move one frame's pieces from one to the other, so
 * tests can drop, reorder or withhold pieces in between. Other tests build pieces by hand or from
 * a second raw codec, to feed the decoder streams it did not make. Picture quality is judged by
 * PSNR against the source frame, with 30 dB as the bar.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/video/channel/ChannelTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "tests/video/channel/WireBuilder.h"
#include "video/channel/VideoWire.h"
#include "video/channel/XvidCodec.h"
#include "video/channel/XvidVideoDecoder.h"
#include "video/channel/XvidVideoEncoder.h"

namespace CodecTestCases {
using namespace ChannelTest;

namespace {

// Copies each piece's bytes, so what was recorded does not depend on the encoder's buffer after
// the call.
struct PieceRecorder : IVideoEncoderEvent {
  void OnEncoded(const uint8_t* piece, uint32_t length) override {
    pieces.emplace_back(piece, piece + length);
  }
  std::vector<std::vector<uint8_t>> pieces;
};

struct PictureRecorder : IVideoDecoderEvent {
  // Keeps the last header and a copy of each picture, biSizeImage bytes long, so a test can check
  // picture sizes and compare pictures with their source frames.
  void OnDecoded(const BITMAPINFO* header, const void* pixels) override {
    this->header = *header;
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    pictures.emplace_back(bytes, bytes + header->bmiHeader.biSizeImage);
  }
  BITMAPINFO header{};
  std::vector<std::vector<uint8_t>> pictures;
};

// Parses a piece's header; a piece that ReadPiece rejects fails the test here, and the zeroed
// header is returned.
PieceHeader HeaderOf(const std::vector<uint8_t>& piece) {
  PieceHeader header{};
  const uint8_t* data = nullptr;
  EXPECT_TRUE(ReadPiece(piece.data(), piece.size(), header, data));
  return header;
}

// An encoder and a decoder with the channel's settings (320x240, quantiser 5, a key frame
// every 20 frames), each with a recorder.
class ChannelCodec : public ::testing::Test {
 protected:
  // Both sides get the same settings, and each Init must return 0 before its listener is added.
  void SetUp() override {
    ASSERT_EQ(encoder.Init(kWidth, kHeight, 5, 20), 0);
    ASSERT_EQ(decoder.Init(kWidth, kHeight, 5, 20), 0);
    encoder.AddListener(&pieces);
    decoder.AddListener(&pictures);
  }
  // Encodes one frame; its pieces are in pieces.pieces.
  void Encode(const std::vector<uint8_t>& frame) {
    // Clearing first means pieces.pieces only ever holds the pieces of the frame just encoded.
    pieces.pieces.clear();
    ASSERT_TRUE(encoder.Encode(frame.data(), static_cast<uint32_t>(frame.size())));
  }
  void Deliver(const std::vector<uint8_t>& piece) {
    decoder.OnPiece(piece.data(), static_cast<uint32_t>(piece.size()));
  }

  CxvidVideoEncoder encoder;
  CxvidVideoDecoder decoder;
  PieceRecorder pieces;
  PictureRecorder pictures;
};

}  // namespace

TEST(ChannelEncoder, PiecesCarryTheWholeFrameWithItsNumbers) {
  CxvidVideoEncoder encoder;
  ASSERT_EQ(encoder.Init(kWidth, kHeight, 5, 20), 0);
  // A second codec with the same settings makes the same bytes: the reference stream.
  xvidCodec reference;
  // Encoding the same frames with a plain xvidCodec gives the bitstream that each frame's pieces
  // must rebuild.
  ASSERT_EQ(reference.Init(0, kWidth, kHeight, 5, 20), 0);
  std::vector<uint8_t> expected(MaxEncodedFrameSize(kWidth, kHeight));
  PieceRecorder recorder;
  encoder.AddListener(&recorder);
  for (int n = 0; n < 22; ++n) {
    const std::vector<uint8_t> frame = MovingFrame(n);
    recorder.pieces.clear();
    ASSERT_TRUE(encoder.Encode(frame.data(), static_cast<uint32_t>(frame.size())));
    int size = 0;
    int xvidKey = 0;
    ASSERT_GT(reference.Encode(frame.data(), 0, expected.data(), &size, &xvidKey), 0);
    // Piece frame numbers count from 1, so loop step n carries number n + 1.
    const uint32_t number = static_cast<uint32_t>(n + 1);
    // XviD's key bit (2) arrives as the piece flag 1 on frames 1 and 21.
    const bool key = n == 0 || n == 20;
    EXPECT_EQ(xvidKey, key ? 2 : 0) << n;
    // One piece per started 1024 bytes: a 3000-byte frame gives (3000 + 1023) / 1024 = 3 pieces,
    // and the last holds 3000 - 2048 = 952 bytes.
    const size_t count = (static_cast<size_t>(size) + 1023) / 1024;
    ASSERT_EQ(recorder.pieces.size(), count) << n;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < count; ++i) {
      const PieceHeader header = HeaderOf(recorder.pieces[i]);
      EXPECT_EQ(header.keyFlag, key ? 1 : 0);
      EXPECT_EQ(header.frameNumber, number);
      // Each piece names the key frame its frame depends on: frame 1 for frames 1 to 20, frame 21
      // from there on.
      EXPECT_EQ(header.keyReference, n < 20 ? 1u : 21u);
      EXPECT_EQ(header.pieceCount, count);
      EXPECT_EQ(header.pieceIndex, i);
      EXPECT_EQ(header.width, kWidth);
      EXPECT_EQ(header.height, kHeight);
      EXPECT_EQ(header.dataLength, i + 1 < count ? 1024u : static_cast<uint32_t>(size) - 1024u * i);
      // Skips the 26 header bytes of each piece, so only coded data is joined.
      joined.insert(joined.end(), recorder.pieces[i].begin() + 26, recorder.pieces[i].end());
    }
    EXPECT_EQ(joined, std::vector<uint8_t>(expected.begin(), expected.begin() + size)) << n;
  }
  // After 22 frames the counter stands at 22 and the last key frame at 21.
  EXPECT_EQ(encoder.FrameNumber(), 22u);
  EXPECT_EQ(encoder.LastKeyFrame(), 21u);
}

TEST(ChannelEncoder, WrongFrameSizeIsRefusedAndCountsNothing) {
  CxvidVideoEncoder encoder;
  ASSERT_EQ(encoder.Init(kWidth, kHeight, 5, 20), 0);
  PieceRecorder recorder;
  encoder.AddListener(&recorder);
  const std::vector<uint8_t> frame = MovingFrame(0);
  // 230400 is 320 × 240 × 3. One byte short, one byte over and a null buffer must each be refused
  // without emitting a piece or advancing the frame counter.
  EXPECT_FALSE(encoder.Encode(frame.data(), 230399));
  EXPECT_FALSE(encoder.Encode(frame.data(), 230401));
  EXPECT_FALSE(encoder.Encode(nullptr, 230400));
  EXPECT_TRUE(recorder.pieces.empty());
  EXPECT_EQ(encoder.FrameNumber(), 0u);
}

TEST_F(ChannelCodec, NoisyFramesEncodeWhole) {
  // A fixed-seed linear congruential generator fills each frame with noise, the hardest input to
  // compress, so this checks that frames with large bitstreams still come through as exactly one
  // picture each.
  uint32_t seed = 99;
  std::vector<uint8_t> frame(kFrameBytes);
  for (int n = 0; n < 3; ++n) {
    for (auto& b : frame) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    Encode(frame);
    for (const auto& piece : pieces.pieces) Deliver(piece);
    ASSERT_EQ(pictures.pictures.size(), static_cast<size_t>(n + 1));
  }
}

TEST_F(ChannelCodec, DecodesTheEncodersPiecesInAnyOrder) {
  for (int n = 0; n < 6; ++n) {
    const std::vector<uint8_t> frame = MovingFrame(n);
    Encode(frame);
    // Last piece first, then the rest.
    for (size_t i = pieces.pieces.size(); i-- > 0;) Deliver(pieces.pieces[i]);
    ASSERT_EQ(pictures.pictures.size(), static_cast<size_t>(n + 1));
    EXPECT_GT(Psnr(pictures.pictures.back().data(), frame.data(), kFrameBytes), 30.0) << n;
  }
  // The header handed out with the last picture must describe a 320x240, 24-bit picture of
  // kFrameBytes bytes.
  EXPECT_EQ(pictures.header.bmiHeader.biSize, 44u);
  EXPECT_EQ(pictures.header.bmiHeader.biWidth, kWidth);
  EXPECT_EQ(pictures.header.bmiHeader.biHeight, kHeight);
  EXPECT_EQ(pictures.header.bmiHeader.biBitCount, 24);
  EXPECT_EQ(pictures.header.bmiHeader.biSizeImage, kFrameBytes);
}

TEST_F(ChannelCodec, LostFrameWaitsForTheNextKeyFrame) {
  std::vector<uint32_t> decoded;
  for (int n = 0; n < 25; ++n) {
    const std::vector<uint8_t> frame = MovingFrame(n);
    Encode(frame);
    // Not delivering step 5 loses frame 6 whole. Frames 7 to 20 depend on it through key frame 1,
    // so they must not appear until key frame 21 arrives.
    if (n == 5) continue;  // frame 6 is lost
    const size_t before = pictures.pictures.size();
    for (const auto& piece : pieces.pieces) Deliver(piece);
    // Only frames that produced a new picture are recorded, under their own numbers, and each must
    // still be close to its source.
    if (pictures.pictures.size() > before) {
      decoded.push_back(static_cast<uint32_t>(n + 1));
      EXPECT_GT(Psnr(pictures.pictures.back().data(), frame.data(), kFrameBytes), 30.0) << n;
    }
  }
  EXPECT_EQ(decoded, (std::vector<uint32_t>{1, 2, 3, 4, 5, 21, 22, 23, 24, 25}));
}

TEST(ChannelDecoder, StreamOfAnotherSizeIsNeverWritten) {
  // A peer's encoder of 352x288 behind well-formed pieces.
  xvidCodec other;
  // A 352x288 codec makes a stream that does not match the 320x240 decoder, while its pieces are
  // otherwise well formed.
  ASSERT_EQ(other.Init(0, 352, 288, 5, 20), 0);
  std::vector<uint8_t> big(352 * 288 * 3, 0x40);
  std::vector<uint8_t> stream(MaxEncodedFrameSize(352, 288));
  CxvidVideoDecoder decoder;
  ASSERT_EQ(decoder.Init(kWidth, kHeight, 5, 20), 0);
  PictureRecorder pictures;
  decoder.AddListener(&pictures);
  for (uint32_t number = 1; number <= 3; ++number) {
    int size = 0;
    int key = 0;
    ASSERT_GT(other.Encode(big.data(), 0, stream.data(), &size, &key), 0);
    const uint32_t count = static_cast<uint32_t>((size + 1023) / 1024);
    for (uint32_t index = 0; index < count; ++index) {
      PieceHeader header{};
      header.keyFlag = number == 1 ? kPieceKeyFrame : kPieceDeltaFrame;
      header.width = kWidth;  // the header lies; the stream's own VOL tells
      header.height = kHeight;
      header.keyReference = 1;
      header.frameNumber = number;
      header.pieceCount = count;
      header.pieceIndex = index;
      // Every piece carries 1024 bytes except the last, which takes what is left of size.
      header.dataLength = static_cast<uint32_t>(std::min<size_t>(1024, size - index * 1024));
      uint8_t piece[kPieceBufferSize];
      const size_t length = WritePiece(piece, sizeof(piece), header, stream.data() + index * 1024);
      decoder.OnPiece(piece, static_cast<uint32_t>(length));
    }
  }
  // No picture may reach the listener from the foreign stream, even though the headers claim
  // 320x240.
  EXPECT_TRUE(pictures.pictures.empty());
  // The channel's own stream, starting again, is then decoded.
  CxvidVideoEncoder encoder;
  ASSERT_EQ(encoder.Init(kWidth, kHeight, 5, 20), 0);
  PieceRecorder pieces;
  encoder.AddListener(&pieces);
  const std::vector<uint8_t> frame = MovingFrame(1);
  // A fresh encoder starts over at frame 1 with a key frame, and the decoder must follow it after
  // the foreign frames.
  ASSERT_TRUE(encoder.Encode(frame.data(), kFrameBytes));
  for (const auto& piece : pieces.pieces)
    decoder.OnPiece(piece.data(), static_cast<uint32_t>(piece.size()));
  ASSERT_EQ(pictures.pictures.size(), 1u);
  EXPECT_GT(Psnr(pictures.pictures[0].data(), frame.data(), kFrameBytes), 30.0);
}

TEST(ChannelDecoder, HostilePiecesAreRefusedCleanly) {
  CxvidVideoDecoder decoder;
  ASSERT_EQ(decoder.Init(kWidth, kHeight, 5, 20), 0);
  PictureRecorder pictures;
  decoder.AddListener(&pictures);
  // Another fixed-seed generator keeps the 400 rounds repeatable; each round draws header fields
  // around and beyond their valid ranges.
  uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    TestPiece piece;
    piece.keyFlag = static_cast<uint16_t>(next() % 3);
    piece.frameNumber = next() % 50;
    piece.keyReference = round % 2 == 0 ? piece.frameNumber : next() % 50;
    // One draw in four gives an unbounded piece count and the rest give 0 to 3, while the index
    // runs 0 to 4, so indexes at or past the count occur.
    piece.pieceCount = next() % 4 == 0 ? next() : next() % 4;
    piece.pieceIndex = next() % 5;
    // Data lengths run up to 1099 bytes, above the 1024 a piece carries.
    piece.data.resize(next() % 1100);
    for (auto& b : piece.data) b = static_cast<uint8_t>(next());
    // Every seventh round declares a length that differs from the data. Every fifth round cuts up
    // to 29 bytes off the end, which can reach into the header.
    if (round % 7 == 0) {
      piece.lieAboutLength = true;
      piece.claimedLength = next() % 2000;
    }
    std::vector<uint8_t> bytes = BuildPiece(piece);
    bytes.resize(bytes.size() - (round % 5 == 0 ? std::min<size_t>(bytes.size(), next() % 30) : 0));
    Ombra::TestSupport::CGuardedMemory guarded(bytes);
    decoder.OnPiece(guarded.Data(), static_cast<uint32_t>(guarded.Size()));
  }
  // A null buffer with a nonzero length is fed too, and must be tolerated.
  decoder.OnPiece(nullptr, 10);
  // Whatever XviD made of the garbage, a picture handed out is one of the channel's size.
  for (const auto& picture : pictures.pictures) EXPECT_EQ(picture.size(), kFrameBytes);
  ASSERT_NE(decoder.Assembler(), nullptr);
  // Whatever was fed, the assembler may hold no more than kMaxPendingFrames incomplete frames.
  EXPECT_LE(decoder.Assembler()->PendingFrames(), kMaxPendingFrames);
}

}  // namespace CodecTestCases
