/*
 * Checks the video channel's wire helpers against the byte builders of WireBuilder.h. It covers
 * key flag conversion between XviD, the piece header and the frame, the writing and reading of
 * pieces and envelopes, and the piece limits derived from the picture size. Writers are compared
 * byte for byte with BuildPiece and VideoEnvelope. Readers are fed builder output with single
 * malformed fields and every truncation, held in CGuardedMemory. A final pseudo-random sweep runs
 * both readers over the same bytes and asserts that any accepted length ends inside the given
 * range.
 */
#include <gtest/gtest.h>

#include <xvid.h>

#include "tests/support/GuardedMemory.h"
#include "tests/video/channel/WireBuilder.h"
#include "video/channel/VideoWire.h"

namespace VideoWireTestCases {
using namespace Ombra::Client::Utility::Talkcast;

namespace {

// Builds a header for WritePiece with the picture fixed at 320x240, the default of TestPiece, so
// that written bytes can equal BuildPiece output that leaves width and height alone.
PieceHeader Header(uint16_t key, uint32_t reference, uint32_t number, uint32_t count,
                   uint32_t index, uint32_t length) {
  PieceHeader header{};
  header.keyFlag = key;
  header.width = 320;
  header.height = 240;
  header.keyReference = reference;
  header.frameNumber = number;
  header.pieceCount = count;
  header.pieceIndex = index;
  header.dataLength = length;
  return header;
}

}  // namespace

TEST(ChannelWire, KeyFlagsAreConvertedAtEachBoundary) {
  // XviD's key bit is 2; the piece header says 1; the assembled frame holds a bool.
  EXPECT_EQ(kXvidKeyFrameFlag, XVID_KEYFRAME);
  // Each XviD flag word is paired with the piece flag it must map to. Only the XviD key bit
  // counts, so 1 and 0x10 alone give 0, while the key bit plus 0x10 still gives 1.
  struct Case {
    int xvidFlags;
    uint16_t pieceFlag;
  } cases[] = {{0, 0}, {XVID_KEYFRAME, 1}, {XVID_KEYFRAME | 0x10, 1}, {1, 0}, {0x10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(PieceKeyFlagFromXvid(c.xvidFlags), c.pieceFlag) << c.xvidFlags;
  }
  // Only the value 1 marks a key piece, and 2, the XviD value, does not, so an unconverted flag
  // cannot pass as key.
  EXPECT_TRUE(IsKeyPieceFlag(1));
  EXPECT_FALSE(IsKeyPieceFlag(0));
  EXPECT_FALSE(IsKeyPieceFlag(2));
}

TEST(ChannelWire, PieceIsWrittenAsTheTestBuilderWritesIt) {
  TestPiece expected;
  expected.keyFlag = 1;
  expected.keyReference = 21;
  expected.frameNumber = 21;
  expected.pieceCount = 3;
  expected.pieceIndex = 2;
  expected.data.assign(952, 0x5C);
  // kPieceBufferSize is the 26-byte header plus the 1024-byte data maximum, 1050 bytes, as the
  // 1024-byte write below confirms.
  uint8_t buffer[kPieceBufferSize];
  const size_t written =
      WritePiece(buffer, sizeof(buffer), Header(1, 21, 21, 3, 2, 952), expected.data.data());
  // The header is three 16-bit and five 32-bit fields, 6 + 20 = 26 bytes, so 952 data bytes give
  // 978.
  ASSERT_EQ(written, 26u + 952u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + written), BuildPiece(expected));
  // 1024 data bytes fit, 1025 and 0 do not; a short buffer is refused.
  std::vector<uint8_t> data(1025, 1);
  EXPECT_EQ(WritePiece(buffer, sizeof(buffer), Header(0, 1, 2, 1, 0, 1024), data.data()),
            kPieceBufferSize);
  // 1025 data bytes exceed the limit and 0 is below it, so both writes return 0.
  EXPECT_EQ(WritePiece(buffer, sizeof(buffer), Header(0, 1, 2, 1, 0, 1025), data.data()), 0u);
  EXPECT_EQ(WritePiece(buffer, sizeof(buffer), Header(0, 1, 2, 1, 0, 0), data.data()), 0u);
  // 26 header bytes plus 10 data bytes need 36, more than the 30 offered, so the write is refused
  // with 0.
  EXPECT_EQ(WritePiece(buffer, 30, Header(0, 1, 2, 1, 0, 10), data.data()), 0u);
}

TEST(ChannelWire, PieceReaderTakesTheBuilderBytes) {
  TestPiece piece;
  piece.keyFlag = 0;
  piece.keyReference = 0x01020304;
  piece.frameNumber = 0x05060708;
  piece.pieceCount = 473;
  piece.pieceIndex = 472;
  piece.width = 0x0140;
  piece.height = 0x00F0;
  std::vector<uint8_t> bytes = BuildPiece(piece);
  bytes.push_back(0xEE);  // behind the data: ignored
  PieceHeader header;
  const uint8_t* data = nullptr;
  // TestPiece's default data is 10 bytes of 0xAB, hence dataLength 10 and data starting right
  // after the 26-byte header.
  ASSERT_TRUE(ReadPiece(bytes.data(), bytes.size(), header, data));
  EXPECT_EQ(header.keyFlag, 0);
  EXPECT_EQ(header.width, 320);
  EXPECT_EQ(header.height, 240);
  EXPECT_EQ(header.keyReference, 0x01020304u);
  EXPECT_EQ(header.frameNumber, 0x05060708u);
  EXPECT_EQ(header.pieceCount, 473u);
  EXPECT_EQ(header.pieceIndex, 472u);
  EXPECT_EQ(header.dataLength, 10u);
  EXPECT_EQ(data, bytes.data() + 26);
}

TEST(ChannelWire, MalformedPiecesAreRefused) {
  struct Case {
    const char* name;
    TestPiece piece;
  };
  std::vector<Case> cases;
  // Each case starts from a well-formed default TestPiece and changes one field, so a refusal can
  // be traced to that field alone.
  auto add = [&cases](const char* name, auto change) {
    TestPiece piece;
    change(piece);
    cases.push_back({name, piece});
  };
  add("data length zero", [](TestPiece& p) { p.data.clear(); });
  add("data length above 1024", [](TestPiece& p) { p.data.assign(1025, 1); });
  // Claims 11 bytes while only the default 10 follow the header.
  add("data length beyond the bytes", [](TestPiece& p) {
    p.lieAboutLength = true;
    p.claimedLength = 11;
  });
  // 0xFFFFFFFF, -1 if read as signed, lies far beyond the 10 bytes that follow and must be
  // refused.
  add("data length negative", [](TestPiece& p) {
    p.lieAboutLength = true;
    p.claimedLength = 0xFFFFFFFF;
  });
  add("piece count zero", [](TestPiece& p) { p.pieceCount = 0; });
  add("index at the count", [](TestPiece& p) {
    p.pieceCount = 2;
    p.pieceIndex = 2;
  });
  // With the default count of 1 the only valid index is 0, and 0x80000000 would be negative if
  // read as signed.
  add("index far beyond", [](TestPiece& p) { p.pieceIndex = 0x80000000u; });
  add("key flag of XviD", [](TestPiece& p) { p.keyFlag = 2; });
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = BuildPiece(c.piece);
    Ombra::TestSupport::CGuardedMemory guarded(bytes);
    PieceHeader header;
    const uint8_t* data = nullptr;
    EXPECT_FALSE(ReadPiece(guarded.Data(), guarded.Size(), header, data)) << c.name;
  }
  // Every cut of a good piece is refused without reading past its end.
  const std::vector<uint8_t> good = BuildPiece(TestPiece());
  for (size_t length = 0; length < good.size(); ++length) {
    Ombra::TestSupport::CGuardedMemory guarded(
        std::vector<uint8_t>(good.begin(), good.begin() + length));
    PieceHeader header;
    const uint8_t* data = nullptr;
    EXPECT_FALSE(ReadPiece(guarded.Data(), guarded.Size(), header, data)) << length;
  }
}

TEST(ChannelWire, EnvelopeIsWrittenAsTheTestBuilderWritesIt) {
  const std::vector<uint8_t> payload(36, 0x11);
  uint8_t buffer[64];
  const size_t written =
      WriteEnvelope(buffer, sizeof(buffer), kEnvelopeTypeVideo, payload.data(), 36);
  // A 16-byte header plus the 36-byte payload gives 52.
  ASSERT_EQ(written, 52u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + written), VideoEnvelope(payload));
  const uint8_t opening[] = {0x2D, 0x56, 0x45, 0x41, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 36};
  EXPECT_EQ(0, memcmp(buffer, opening, sizeof(opening)));
  // 51 bytes is one short of the 52 needed, and an empty payload is refused as well.
  EXPECT_EQ(WriteEnvelope(buffer, 51, kEnvelopeTypeVideo, payload.data(), 36), 0u);
  EXPECT_EQ(WriteEnvelope(buffer, sizeof(buffer), kEnvelopeTypeVideo, payload.data(), 0), 0u);
}

TEST(ChannelWire, EnvelopeReaderChecksEveryField) {
  const std::vector<uint8_t> payload(8, 0x22);
  // Accepted cases must carry an 8-byte payload and the expected type, while refused ones need
  // only a false result. The reader accepts any type, including 1, and ignores bytes after the
  // declared payload.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    uint32_t type;
  } cases[] = {
      {"video", VideoEnvelope(payload), true, 2},
      {"trailing bytes",
       [&] {
         auto b = VideoEnvelope(payload);
         b.push_back(9);
         return b;
       }(),
       true, 2},
      {"other type is read, the channel drops it", BuildEnvelope(0x2D564541, 1, 8, payload), true,
       1},
      {"magic", BuildEnvelope(0x41455620, 2, 8, payload), false, 0},
      {"payload length zero", BuildEnvelope(0x2D564541, 2, 0, payload), false, 0},
      {"payload length negative", BuildEnvelope(0x2D564541, 2, 0x80000000u, payload), false, 0},
      {"payload longer than the bytes", BuildEnvelope(0x2D564541, 2, 9, payload), false, 0},
      {"header only", BuildEnvelope(0x2D564541, 2, 8, {}), false, 0},
      {"short header", std::vector<uint8_t>(15, 0x2D), false, 0},
      {"empty", {}, false, 0},
  };
  for (const auto& c : cases) {
    Ombra::TestSupport::CGuardedMemory guarded(c.bytes);
    EnvelopeHeader header{};
    const uint8_t* payload = nullptr;
    // ASSERT stops the test at the first wrong verdict, so the field checks below never run on a
    // header that should not have been filled.
    ASSERT_EQ(ReadEnvelope(guarded.Data(), guarded.Size(), header, payload), c.accepted) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(header.magic, kEnvelopeMagic) << c.name;
    EXPECT_EQ(header.type, c.type) << c.name;
    EXPECT_EQ(header.payloadLength, 8u) << c.name;
    // The payload begins right after the four 32-bit header words, at offset 16.
    EXPECT_EQ(payload, guarded.Data() + 16) << c.name;
  }
}

// 320*240*3 is 230400 bytes, exactly 225 pieces of 1024. Since the maximum frame size is larger,
// the piece count is at least 226 and must stay below 1000.
TEST(ChannelWire, PieceLimitsFollowThePictureSize) {
  // A 320x240 frame may need more bytes than its raw pixels: noise at a low quantiser.
  EXPECT_GT(MaxEncodedFrameSize(320, 240), 320u * 240u * 3u);
  // This is ceiling division: a maximum of 1025 bytes, for example, needs (1025 + 1023) / 1024 = 2
  // pieces.
  EXPECT_EQ(MaxPieceCount(320, 240), (MaxEncodedFrameSize(320, 240) + 1023) / 1024);
  EXPECT_LT(MaxPieceCount(320, 240), 1000u);
  EXPECT_EQ(MaxEncodedFrameSize(0, 240), 0u);
}

// Sizes 0 to 80 with 50 rounds each give 4050 inputs, all run through both readers. Only accepted
// results are checked, by their declared end.
TEST(ChannelWire, RandomBytesNeverReadPastTheRange) {
  uint32_t seed = 777;
  // A linear congruential generator with the classic C rand constants and a fixed seed, so every
  // run sees the same bytes. Bits 16 to 23 of the state make each byte.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (size_t size = 0; size <= 80; ++size) {
    for (int round = 0; round < 50; ++round) {
      std::vector<uint8_t> bytes(size);
      for (auto& b : bytes) b = next();
      // Plausible openings so that the checks behind the first ones are reached too.
      if (size >= 16 && round % 2 == 0) {
        const std::vector<uint8_t> opening =
            BuildEnvelope(0x2D564541, 2, static_cast<uint32_t>(next() % 80), {});
        std::copy(opening.begin(), opening.end(), bytes.begin());
      }
      Ombra::TestSupport::CGuardedMemory guarded(bytes);
      EnvelopeHeader envelope{};
      const uint8_t* payload = nullptr;
      if (ReadEnvelope(guarded.Data(), guarded.Size(), envelope, payload)) {
        ASSERT_LE(payload + envelope.payloadLength, guarded.Data() + guarded.Size());
      }
      PieceHeader header;
      const uint8_t* data = nullptr;
      if (ReadPiece(guarded.Data(), guarded.Size(), header, data)) {
        ASSERT_LE(data + header.dataLength, guarded.Data() + guarded.Size());
      }
    }
  }
}

}  // namespace VideoWireTestCases
