// The engine's datagrams as bytes: how frames are cut, what a receiver refuses, and when
// the frame assembler lets a frame be decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "video/capture/ChunkFormat.h"
#include "video/capture/FrameAssembler.h"

namespace ChunkFormatTestCases {
using namespace ChunkFormat;

// One datagram as ForEachDatagram produced it, with the chunk index, offset and data length that
// the callback reported alongside its bytes.
struct Sent {
  std::vector<uint8_t> bytes;
  uint32_t index;
  uint16_t offset;
  size_t length;
};

// The encoded bytes follow the pattern i * 7 + 1, so any chunk's data can be checked against its
// position in the whole framed buffer.
std::vector<uint8_t> Framed(size_t encodedBytes, bool key, uint32_t frameNumber) {
  std::vector<uint8_t> framed(kFrameHeaderBytes + encodedBytes);
  WriteFrameHeader(framed.data(), key, frameNumber, encodedBytes);
  for (size_t i = 0; i < encodedBytes; ++i)
    framed[kFrameHeaderBytes + i] = static_cast<uint8_t>(i * 7 + 1);
  return framed;
}

// Collects every datagram of one framed frame, in the order ForEachDatagram hands them out.
std::vector<Sent> Cut(const std::vector<uint8_t>& framed, uint32_t frameNumber) {
  std::vector<Sent> sent;
  ForEachDatagram(
      framed.data(), framed.size(), frameNumber,
      [&](const uint8_t* datagram, size_t length, uint32_t index, uint16_t offset, size_t n) {
        sent.push_back({std::vector<uint8_t>(datagram, datagram + length), index, offset, n});
      });
  return sent;
}

// Each case's chunk sizes follow from the framed length, which is the encoded length plus the
// 16-byte frame header. 2000 gives 2016 = 900 + 900 + 216. 884 fills one chunk exactly. 885 spills
// a single byte into a second chunk.
TEST(ChunkFormat, FramesAreCutIntoChunksOf900) {
  struct Case {
    size_t encoded;
    std::vector<size_t> chunks;
  } cases[] = {
      {2000, {900, 900, 216}},
      {884, {900}},
      {885, {900, 1}},
      {1, {17}},
      {kMaxEncodedBytes, std::vector<size_t>(45, 900)},
  };
  // The largest frame's short last chunk depends on kMaxFramedBytes, so it is appended after the
  // table instead of being written in it.
  cases[4].chunks.push_back(kMaxFramedBytes - 45 * 900);
  for (const Case& c : cases) {
    std::vector<uint8_t> framed = Framed(c.encoded, true, 5);
    std::vector<Sent> sent = Cut(framed, 5);
    ASSERT_EQ(c.chunks.size(), sent.size()) << c.encoded;
    for (size_t i = 0; i < sent.size(); ++i) {
      // Each datagram is its chunk data plus 16 bytes: a 14-byte chunk header in front and two
      // trailing bytes behind.
      EXPECT_EQ(c.chunks[i] + 16, sent[i].bytes.size()) << c.encoded << " chunk " << i;
      Chunk chunk;
      ASSERT_TRUE(ParseChunk(sent[i].bytes.data(), sent[i].bytes.size(), &chunk));
      EXPECT_EQ(5u, chunk.frameNumber);
      EXPECT_EQ(i, chunk.index);
      EXPECT_EQ(i * 900, chunk.offset);
      EXPECT_EQ(c.chunks[i], chunk.length);
      // Chunk 0 carries the frame header itself, so the data is compared with the framed buffer
      // rather than with the encoded bytes alone.
      EXPECT_EQ(0, std::memcmp(chunk.data, framed.data() + i * 900, chunk.length));
    }
  }
}

TEST(ChunkFormat, FrameHeaderAndTrailingBytesAreAsPeersSendThem) {
  std::vector<uint8_t> framed = Framed(2000, true, 0x01020304);
  const uint8_t header[16] = {0, 1, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0xE0, 0x07, 0, 0};
  EXPECT_EQ(0, std::memcmp(header, framed.data(), 16));
  // 2016 framed bytes give three chunks, and the third, checked below, is the 216-byte short one.
  std::vector<Sent> sent = Cut(framed, 0x01020304);
  ASSERT_EQ(3u, sent.size());
  const uint8_t chunkHeader[14] = {4, 3, 2, 1, 2, 0, 0, 0, 0x08, 0x07, 216, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(chunkHeader, sent[2].bytes.data(), 14));
  // After a full chunk the trailer is 0; after the short last one, the previous chunk's
  // bytes at those positions.
  EXPECT_EQ(0, sent[0].bytes[914]);
  EXPECT_EQ(0, sent[0].bytes[915]);
  // Position 14 + 216 is just past the short chunk's data in its datagram.
  EXPECT_EQ(framed[900 + 216], sent[2].bytes[14 + 216]);
  EXPECT_EQ(framed[900 + 217], sent[2].bytes[14 + 217]);
}

// Builds a datagram of dataBytes of 0xAB filler behind a chunk header. The header's length may
// disagree with dataBytes, which is what the refusal cases need.
std::vector<uint8_t> Datagram(uint32_t frame, uint32_t index, uint16_t offset, uint16_t length,
                              size_t dataBytes, uint32_t total = 0, uint8_t flags = 1) {
  std::vector<uint8_t> bytes(14 + dataBytes, 0xAB);
  WriteChunkHeader(bytes.data(), frame, index, offset, length);
  // Only a first chunk with room for a frame header gets one, and its total is given as total
  // rather than as an encoded length.
  if (index == 0 && dataBytes >= 16) {
    WriteFrameHeader(bytes.data() + 14, flags & 1, frame, total >= 16 ? total - 16 : 0);
    // A total below 16 cannot be expressed as an encoded length, so it is copied over the header's
    // last four bytes directly.
    if (total < 16) std::memcpy(bytes.data() + 14 + 12, &total, 4);
  }
  return bytes;
}

// In the huge-index case the offset 0xFC7C equals 0xFFFFFFFF x 900 cut to 16 bits, so only the
// index check can refuse it. Index 46 at offset 41400 likewise keeps offset equal to index x 900.
TEST(ChunkFormat, HostileDatagramsAreRefusedWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(13, 0)},
      {"length 0", Datagram(1, 1, 900, 0, 10)},
      {"length above 900", Datagram(1, 1, 900, 901, 901)},
      {"length beyond the datagram", Datagram(1, 1, 900, 500, 499)},
      {"index at the most a frame can need", Datagram(1, 46, 41400, 10, 10)},
      {"huge index", Datagram(1, 0xFFFFFFFF, 0xFC7C, 10, 10)},
      {"offset not index x 900", Datagram(1, 2, 900, 10, 10)},
      {"first chunk without a whole frame header", Datagram(1, 0, 0, 15, 15)},
      {"total length below the chunk", Datagram(1, 0, 0, 100, 100, 50)},
      {"total length above the largest frame", Datagram(1, 0, 0, 100, 100, 16 + 40960)},
      {"total length huge", Datagram(1, 0, 0, 100, 100, 0xFFFFFFFF)},
      {"last chunk past the largest frame", Datagram(1, 45, 40500, 900, 900)},
  };
  // Each case is parsed from its own CGuardedMemory copy, with the size that copy reports.
  for (const auto& c : cases) {
    Ombra::TestSupport::CGuardedMemory guarded(c.bytes);
    Chunk chunk;
    EXPECT_FALSE(ParseChunk(guarded.Data(), guarded.Size(), &chunk)) << c.what;
  }
  // Without its two trailing bytes a datagram is still whole.
  Ombra::TestSupport::CGuardedMemory exact(Datagram(1, 1, 900, 20, 20));
  Chunk chunk;
  EXPECT_TRUE(ParseChunk(exact.Data(), exact.Size(), &chunk));
}

// Datagrams of 0 to 63 random bytes. Whether ParseChunk accepts them is not checked, only that it
// returns.
TEST(ChunkFormat, RandomBytesNeverReadPastTheirEnd) {
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    std::vector<uint8_t> bytes = CaptureTest::Noise(seed, seed % 64);
    if (bytes.size() >= 12) {  // keep some lengths plausible
      bytes[10] = static_cast<uint8_t>(seed % 40);
      bytes[11] = 0;
    }
    Ombra::TestSupport::CGuardedMemory guarded(bytes);
    Chunk chunk;
    ParseChunk(guarded.Data(), guarded.Size(), &chunk);
  }
}

// ---- frame assembler

struct Step {
  uint32_t frame;
  uint32_t index;
  bool key;
  size_t chunks;  // of this frame
  int decodes;    // frame number decoded at this step, -1 none
};

// Feeds the chunks of frames of 1000 encoded bytes (2 chunks); skip drops listed chunks.
void Feed(const std::vector<Step>& steps) {
  // A fresh assembler for each Feed call, so each sequence starts before any key frame.
  CFrameAssembler assembler;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // Frame n carries 1000 + n encoded bytes, which is 1016 + n framed: chunks of 900 and 116 + n.
    // The size alone therefore identifies which frame was decoded.
    std::vector<uint8_t> framed = Framed(1000 + s.frame, s.key, s.frame);
    std::vector<Sent> sent = Cut(framed, s.frame);
    Chunk chunk;
    // A step names one datagram, so a lost chunk is one that no step lists.
    ASSERT_TRUE(ParseChunk(sent[s.index].bytes.data(), sent[s.index].bytes.size(), &chunk));
    const uint8_t* encoded = nullptr;
    size_t bytes = 0;
    bool decode = assembler.OnChunk(chunk, &encoded, &bytes);
    EXPECT_EQ(s.decodes >= 0, decode) << "step " << i;
    if (decode) {
      EXPECT_EQ(1000u + s.decodes, bytes) << "step " << i;
      // The key flag passed here does not matter, because only the bytes after the 16-byte header
      // are compared.
      std::vector<uint8_t> expected = Framed(1000 + s.decodes, false, s.decodes);
      EXPECT_EQ(0, std::memcmp(expected.data() + 16, encoded, bytes)) << "step " << i;
    }
    // Called after every step, whether or not a frame was handed out.
    assembler.TakePending();
  }
}

// Frame 1 is complete after step 2 but is handed out only at step 3, when frame 2's first chunk
// shows it is over.
TEST(ChunkAssembler, DecodesAFrameWhenTheNextBeginsWhileInOrderSinceAKeyFrame) {
  Feed({{1, 0, true, 2, -1},
        {1, 1, true, 2, -1},
        {2, 0, false, 2, 1},
        {2, 1, false, 2, -1},
        {3, 0, false, 2, 2}});
}

// Frames 1 and 2 are whole but not key frames, so only key frame 3 is handed out, at frame 4's
// start.
TEST(ChunkAssembler, NothingIsDecodedBeforeTheFirstKeyFrame) {
  Feed({{1, 0, false, 2, -1},
        {1, 1, false, 2, -1},
        {2, 0, false, 2, -1},
        {2, 1, false, 2, -1},
        {3, 0, true, 2, -1},
        {3, 1, true, 2, -1},
        {4, 0, false, 2, 3}});
}

// At frame 3's start the incomplete frame 2 is not handed out. Frames 3 and 4 then stay undecoded,
// though whole, until key frame 5.
TEST(ChunkAssembler, ALostChunkStopsDecodingUntilTheNextKeyFrame) {
  Feed({{1, 0, true, 2, -1},
        {1, 1, true, 2, -1},
        {2, 0, false, 2, 1},  // frame 2 loses its second chunk
        {3, 0, false, 2, -1},
        {3, 1, false, 2, -1},
        {4, 0, false, 2, -1},
        {4, 1, false, 2, -1},
        {5, 0, true, 2, -1},
        {5, 1, true, 2, -1},
        {6, 0, false, 2, 5}});
}

// Frame 2 never arrives, so frame 1 is not handed out when frame 3 begins.
TEST(ChunkAssembler, AFrameOutOfOrderOrRepeatedDropsSync) {
  Feed({{1, 0, true, 2, -1},
        {1, 1, true, 2, -1},
        {3, 0, false, 2, -1},
        {3, 1, false, 2, -1},
        {4, 0, false, 2, -1}});
  // The repeated frame 1 is a key frame, so the assembler takes it up again and hands it out when
  // frame 2 begins.
  Feed({{1, 0, true, 2, -1},
        {1, 1, true, 2, -1},
        {1, 0, true, 2, -1},
        {1, 1, true, 2, -1},
        {2, 0, false, 2, 1}});
}

TEST(ChunkAssembler, AChunkOfAnotherFrameOrBeyondTheTotalDropsSync) {
  CFrameAssembler assembler;
  // 1016 framed bytes: chunk 0 holds 900, leaving 116 for chunk 1.
  std::vector<uint8_t> framed = Framed(1000, true, 1);
  std::vector<Sent> sent = Cut(framed, 1);
  Chunk first;
  ASSERT_TRUE(ParseChunk(sent[0].bytes.data(), sent[0].bytes.size(), &first));
  const uint8_t* encoded;
  size_t bytes;
  assembler.OnChunk(first, &encoded, &bytes);
  // One chunk of a key frame is enough to be in sync.
  EXPECT_TRUE(assembler.InSync());
  // A second chunk that claims 900 bytes where the frame has only 116 left.
  std::vector<uint8_t> tooLong = Datagram(1, 1, 900, 900, 900);
  Chunk chunk;
  // ParseChunk accepts this datagram on its own. Only the assembler, which knows the frame's
  // total, refuses it.
  ASSERT_TRUE(ParseChunk(tooLong.data(), tooLong.size(), &chunk));
  assembler.OnChunk(chunk, &encoded, &bytes);
  EXPECT_FALSE(assembler.InSync());
}

}  // namespace ChunkFormatTestCases
