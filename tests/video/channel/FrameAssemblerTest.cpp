/*
 * Tests CFrameAssembler, which gathers a frame's pieces by frame number and places each at index ×
 * 1024 in the bitstream. The outcome of each Add reports when a frame is ready to decode. Feed
 * turns compact P records into piece headers and data and collects each outcome; Frame and Join
 * build whole frames and sequences from those records. The cases pin down the ordering rules:
 * stale and duplicate pieces, delta frames that need their key frame and every frame since it, key
 * frames that clear older incomplete frames, restarts at lower numbers, and the bound on frames
 * held incomplete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/channel/FrameAssembler.h"

namespace FrameAssemblerTestCases {
using namespace Ombra::Client::Utility::Talkcast;

namespace {

// One piece as the peer sends it: frame number, key, key-frame reference, count, index.
// Its data is 1024 bytes of (number, index) except for the last piece of a frame (100).
struct P {
  uint32_t frame;
  bool key;
  uint32_t reference;
  uint32_t count;
  uint32_t index;
};

using Outcome = CFrameAssembler::Outcome;

struct FeedResult {
  std::vector<uint32_t> decoded;  // frame numbers handed out to decode, in order
  // One outcome per Add, in the order the pieces were fed.
  std::vector<Outcome> outcomes;
};

FeedResult Feed(CFrameAssembler& assembler, const std::vector<P>& pieces) {
  FeedResult run;
  for (const P& p : pieces) {
    PieceHeader header{};
    header.keyFlag = p.key ? kPieceKeyFrame : kPieceDeltaFrame;
    header.width = 320;
    header.height = 240;
    header.keyReference = p.reference;
    header.frameNumber = p.frame;
    header.pieceCount = p.count;
    header.pieceIndex = p.index;
    const bool last = p.index + 1 == p.count;
    // Each byte is frame * 16 + index, truncated to 8 bits, so a test can tell which piece landed
    // where: frame 7, index 2 gives 114.
    std::vector<uint8_t> data(last ? 100 : 1024, static_cast<uint8_t>(p.frame * 16 + p.index));
    header.dataLength = static_cast<uint32_t>(data.size());
    const Outcome outcome = assembler.Add(header, data.data());
    run.outcomes.push_back(outcome);
    if (outcome == Outcome::kDecode) run.decoded.push_back(p.frame);
  }
  return run;
}

// A whole frame in index order.
std::vector<P> Frame(uint32_t number, uint32_t reference, uint32_t count) {
  std::vector<P> pieces;
  for (uint32_t index = 0; index < count; ++index) {
    // Key is set only on the frame that is its own reference, as the peer's key frames are.
    pieces.push_back({number, number == reference, reference, count, index});
  }
  return pieces;
}

std::vector<P> Join(std::initializer_list<std::vector<P>> parts) {
  std::vector<P> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(ChannelFrameAssembler, PieceRules) {
  struct Case {
    std::string name;
    std::vector<P> pieces;
    std::vector<uint32_t> decoded;
    size_t pending;
  };
  // Each case lists the frames it expects handed out to decode and how many incomplete frames
  // remain. In the lost-piece case, frame 2 never gets its second piece, so it stays pending and
  // frame 3 waits behind it.
  const std::vector<Case> cases = {
      {"in order", Join({Frame(1, 1, 2), Frame(2, 1, 3), Frame(3, 1, 1)}), {1, 2, 3}, 0},
      {"pieces out of order give one frame when the last arrives",
       {{1, true, 1, 3, 2}, {1, true, 1, 3, 0}, {1, true, 1, 3, 1}},
       {1},
       0},
      {"duplicate piece is ignored",
       {{1, true, 1, 2, 0}, {1, true, 1, 2, 0}, {1, true, 1, 2, 1}},
       {1},
       0},
      {"stale: a frame at or below the last decoded is dropped",
       Join({Frame(1, 1, 1), Frame(2, 1, 1), Frame(2, 1, 1)}),
       {1, 2},
       0},
      {"delta frame before its key frame is erased undecoded",
       Join({Frame(2, 1, 1), Frame(1, 1, 1), Frame(3, 1, 1)}),
       {1},
       0},
      {"lost delta frame: later ones wait for the next key frame",
       Join({Frame(1, 1, 1), Frame(2, 1, 1), Frame(4, 1, 1), Frame(5, 1, 1), Frame(21, 21, 1),
             Frame(22, 21, 1)}),
       {1, 2, 21, 22},
       0},
      {"lost piece: its frame stays incomplete and the next ones wait",
       Join({Frame(1, 1, 1), {{2, false, 1, 2, 0}}, Frame(3, 1, 1)}),
       {1},
       1},
      {"delta frame of an older key frame is not decoded",
       Join({Frame(1, 1, 1), Frame(21, 21, 1), Frame(22, 1, 1)}),
       {1, 21},
       0},
      {"key frame clears older incomplete frames, keeps newer dependants",
       Join({Frame(1, 1, 1), {{5, false, 1, 2, 0}}, {{22, false, 21, 2, 0}}, Frame(21, 21, 2)}),
       {1, 21},
       1},
      {"restart: a key frame below the counters is followed",
       Join({Frame(1, 1, 1), Frame(2, 1, 1), Frame(21, 21, 1), Frame(22, 21, 1), Frame(1, 1, 2),
             Frame(2, 1, 1), Frame(3, 1, 1)}),
       {1, 2, 21, 22, 1, 2, 3},
       0},
      {"restart drops what was held of the earlier stream",
       Join({Frame(21, 21, 1), {{23, false, 21, 2, 0}}, Frame(1, 1, 1)}),
       {21, 1},
       0},
      {"stale delta piece is not taken for a restart",
       Join({Frame(21, 21, 1), Frame(3, 1, 1)}),
       {21},
       0},
      {"a piece claiming another count cannot add an index beyond the frame's",
       {{1, true, 1, 2, 0}, {1, true, 1, 5, 4}, {1, true, 1, 2, 1}},
       {1},
       0},
      {"piece count above what a frame can need is dropped", {{1, true, 1, 10, 0}}, {}, 0},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh assembler with the same limits, so no state carries over between
    // cases.
    CFrameAssembler assembler(8, 40);
    const FeedResult run = Feed(assembler, c.pieces);
    EXPECT_EQ(run.decoded, c.decoded) << c.name;
    EXPECT_EQ(assembler.PendingFrames(), c.pending) << c.name;
  }
}

TEST(ChannelFrameAssembler, AssemblesPiecesAtTheirOffsets) {
  CFrameAssembler assembler(8, 40);
  const FeedResult run =
      Feed(assembler, {{7, true, 7, 3, 1}, {7, true, 7, 3, 2}, {7, true, 7, 3, 0}});
  ASSERT_EQ(run.decoded, std::vector<uint32_t>{7});
  // Pieces arrive as 1, 2, 0. The length is two full pieces plus the 100-byte last one, 2148
  // bytes, so piece 2 spans offsets 2048 to 2147.
  ASSERT_EQ(assembler.BitstreamLength(), 1024u + 1024u + 100u);
  const uint8_t* stream = assembler.Bitstream();
  EXPECT_EQ(stream[0], 7 * 16 + 0);
  EXPECT_EQ(stream[1023], 7 * 16 + 0);
  EXPECT_EQ(stream[1024], 7 * 16 + 1);
  EXPECT_EQ(stream[2048], 7 * 16 + 2);
  EXPECT_EQ(stream[2147], 7 * 16 + 2);
  EXPECT_EQ(stream[2148], 0);  // zeros behind the stream
  EXPECT_EQ(assembler.LastDecoded(), 7u);
  EXPECT_EQ(assembler.LastKeyFrame(), 7u);
}

TEST(ChannelFrameAssembler, FailedDecodeMakesDeltaFramesWaitForAKeyFrame) {
  CFrameAssembler assembler(8, 40);
  EXPECT_EQ(Feed(assembler, Frame(1, 1, 1)).decoded, std::vector<uint32_t>{1});
  // After a reported decode failure, delta frames of key frame 1 are no longer handed out; key
  // frame 21 and its delta 22 resume decoding.
  assembler.OnDecodeFailed();
  EXPECT_TRUE(Feed(assembler, Frame(2, 1, 1)).decoded.empty());
  EXPECT_EQ(Feed(assembler, Join({Frame(21, 21, 1), Frame(22, 21, 1)})).decoded,
            (std::vector<uint32_t>{21, 22}));
}

TEST(ChannelFrameAssembler, IncompleteFramesAreBounded) {
  // With a limit of 4 incomplete frames, frames 2 to 999 each get only the first of two pieces, so
  // each Add beyond four must push out an older frame.
  CFrameAssembler assembler(8, 4);
  Feed(assembler, Frame(1, 1, 1));
  for (uint32_t number = 2; number < 1000; ++number) {
    Feed(assembler, {{number, false, 1, 2, 0}});
    ASSERT_LE(assembler.PendingFrames(), 4u);
  }
  // The oldest went first: the newest can still complete, with no further pieces needed.
  EXPECT_EQ(Feed(assembler, {{999, false, 1, 2, 1}}).outcomes.back(), Outcome::kSkipped);
  // Completing 999 takes it out of the incomplete set, from 4 to 3. The frames before it were
  // never decoded, so it is skipped rather than decoded.
  EXPECT_EQ(assembler.PendingFrames(), 3u);
}

}  // namespace FrameAssemblerTestCases
