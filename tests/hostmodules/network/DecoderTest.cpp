// The module's decoders of outside bytes, driven without sockets: frame reassembly and the
// HTTP response head.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hostmodules/network/Frame.h"
#include "hostmodules/network/HttpResponse.h"

namespace DecoderTestCases {
using namespace Ombra::Network;

namespace {

// Builds a frame whose body is bodyLength bytes of 0xAB. WriteFrameHeader fills the header from
// the given command, the body length and default FrameFields. With bodyLength 0 the result is a
// bare header.
std::vector<uint8_t> ValidFrame(uint16_t command, uint32_t bodyLength) {
  std::vector<uint8_t> frame(kFrameHeaderSize + bodyLength, 0xAB);
  FrameFields fields;
  fields.command = command;
  WriteFrameHeader(frame.data(), fields, bodyLength);
  return frame;
}

// Writes value little-endian, low byte first: 0x1234 gives p[0] = 0x34 and p[1] = 0x12. Bits above
// 16 are dropped; Put32 below writes all four bytes the same way.
void Put16(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 2; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The ways a header can be broken that no frame can have; changed is never 0.
constexpr uint32_t kHeaderBreaks = 5;
// how picks the field to break: 0 to 3 pick one case each, and 4 or any larger value reaches the
// default case. changed picks the wrong value, so random input covers many bad values of each
// field.
void BreakHeader(uint8_t* header, uint32_t how, uint32_t changed) {
  switch (how) {
    case 0:  // magic
      // 1 + changed % 255 lies in 1..255, so the XOR always alters one of the first two magic
      // bytes.
      header[kOffsetMagic + changed % 2] ^= static_cast<uint8_t>(1 + changed % 255);
      break;
    case 1:
      // Adding 1..255 and wrapping to one byte can give every value except kFrameVersion itself.
      header[kOffsetVersion] = static_cast<uint8_t>(kFrameVersion + 1 + changed % 255);
      break;
    case 2:
      // The header-size field gets a value from kFrameHeaderSize + 1 upward, written in 16 bits.
      Put16(header + kOffsetHeaderSize, kFrameHeaderSize + 1 + changed % 65000);
      break;
    case 3:  // a length shorter than the header
      // The length becomes 0 to kFrameHeaderSize - 1, shorter than the header it sits in.
      Put32(header + kOffsetLength, changed % kFrameHeaderSize);
      break;
    default:  // a length over the cap
      // changed % (0xFFFFFFFF - cap) is 0..0xFFFFFFFE - cap, so the length spans cap + 1 through
      // 0xFFFFFFFF without wrapping.
      Put32(header + kOffsetLength,
            kMaxFrameLength + 1 + changed % (0xFFFFFFFFu - kMaxFrameLength));
      break;
  }
}

// Streams of frames with random fields and bodies (some longer than the 64 KiB past which the
// assembler compacts what it has read), cut into pieces at random points: a few bytes, up to a
// large frame, or exactly where a frame ends. Every frame comes out whole, in order and byte for
// byte as written. In every other stream one header is broken: the frames before it come out,
// then the stream is refused and nothing after it comes out.
TEST(CFrameAssembler, FramesCutAtRandomComeOutAsWrittenUntilABrokenHeader) {
  // With a fixed seed, every run builds the same streams and cuts. A failing round, named by
  // SCOPED_TRACE, replays exactly, and the frame count checked at the end stays fixed.
  std::mt19937 random(12345);
  // Gives 0..bound-1. bound must not be 0, and each call passes at least 1, since frames holds 1
  // to 8 entries.
  auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
  const int kStreams = 300;
  size_t framesTaken = 0;
  for (int round = 0; round < kStreams; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::vector<uint8_t>> frames(1 + below(8));
    std::vector<uint8_t> stream;
    std::vector<size_t> ends;  // where each frame ends in the stream
    for (std::vector<uint8_t>& frame : frames) {
      // One frame in eight gets a body of 64 KiB to 96 KiB - 1 bytes, past the compaction point.
      // The others get 0 to 299 bytes, empty bodies included.
      const uint32_t body = below(8) == 0 ? 64 * 1024 + below(32 * 1024) : below(300);
      frame.resize(kFrameHeaderSize + body);
      for (size_t i = kFrameHeaderSize; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(random());
      FrameFields fields;
      fields.command = static_cast<uint16_t>(random());
      fields.option = static_cast<uint8_t>(random());
      fields.optionValue = random();
      fields.sessionId = random();
      fields.userId = random();
      WriteFrameHeader(frame.data(), fields, body);
      stream.insert(stream.end(), frame.begin(), frame.end());
      // ends holds running totals: frames of 40 and 60 bytes give {40, 100}, so ends[i-1] is where
      // frame i's header starts.
      ends.push_back(stream.size());
    }
    // broken equal to frames.size() means nothing is broken. In both cases broken is also the
    // number of frames expected to come out.
    size_t broken = frames.size();
    if (round % 2 == 1) {
      broken = below(static_cast<uint32_t>(frames.size()));
      // The broken frame's header starts at 0 for the first frame, and otherwise at the end of the
      // frame before it. The frames after it stay valid but must never come out.
      BreakHeader(stream.data() + (broken == 0 ? 0 : ends[broken - 1]), below(kHeaderBreaks),
                  1 + below(0xFFFFFFF0u));
    }

    CFrameAssembler assembler;
    std::vector<std::vector<uint8_t>> taken;
    bool refused = false;
    // Feeding stops at the first refusal, so bytes after the broken header are never handed over.
    for (size_t fed = 0; fed < stream.size() && !refused;) {
      size_t piece = 0;
      switch (below(3)) {
        case 0:
          // 1 to 40 bytes, often splitting a header across pieces.
          piece = 1 + below(40);
          break;
        case 1:
          // Up to 100000 bytes, which can hold several small frames or only part of a large one.
          piece = 1 + below(100000);
          break;
        default:
          // upper_bound finds the first end strictly past fed, so the piece stops on the next
          // frame boundary: with ends {40, 100} and fed 40 the piece is 60. Because fed <
          // stream.size() == ends.back(), end() is never dereferenced.
          piece = *std::upper_bound(ends.begin(), ends.end(), fed) - fed;
          break;
      }
      // Random sizes may run past the stream, so the piece is clamped to what is left.
      piece = std::min(piece, stream.size() - fed);
      assembler.Append(stream.data() + fed, piece);
      fed += piece;
      std::vector<uint8_t> frame;
      CFrameAssembler::Result result;
      // One append can complete several frames, so Next is drained until it stops returning
      // kFrame. Each frame is copied into taken before frame is reused.
      while ((result = assembler.Next(&frame)) == CFrameAssembler::Result::kFrame)
        taken.push_back(frame);
      // kNeedMore lets the next piece come; kMalformed ends this stream.
      refused = result == CFrameAssembler::Result::kMalformed;
    }
    ASSERT_EQ(broken < frames.size(), refused);
    ASSERT_EQ(broken, taken.size());
    // Each whole frame, header included, must match what was written.
    for (size_t i = 0; i < taken.size(); ++i) ASSERT_TRUE(taken[i] == frames[i]) << "frame " << i;
    framesTaken += taken.size();
  }
  // The comparisons above met many frames, not a few by chance (967 with this seed).
  EXPECT_GE(framesTaken, static_cast<size_t>(kStreams) * 2);
}

TEST(CFrameAssembler, FrameOfTheLimitIsAwaitedAndOneByteMoreIsRefused) {
  // The limit is the largest snapshot the protocol can carry (about 1 GB): only the
  // headers are fed, the assembler keeps what arrived and no more.
  auto withLength = [](uint32_t length) {
    // A header-only frame whose length field is then rewritten in place, little-endian like Put32.
    // Only the header exists, whatever length it claims.
    std::vector<uint8_t> header = ValidFrame(1, 0);
    for (int i = 0; i < 4; ++i) header[kOffsetLength + i] = static_cast<uint8_t>(length >> (8 * i));
    return header;
  };
  const std::vector<uint8_t> largest = withLength(kMaxFrameLength);
  // The test expects CheckFrameHeader to return the accepted length here, and 0 for a refused
  // header below.
  EXPECT_EQ(kMaxFrameLength, CheckFrameHeader(largest.data()));
  CFrameAssembler awaiting;
  awaiting.Append(largest.data(), largest.size());
  std::vector<uint8_t> frame;
  // Only the header arrived, so a frame of the largest length is awaited, not refused.
  EXPECT_EQ(CFrameAssembler::Result::kNeedMore, awaiting.Next(&frame));
  const std::vector<uint8_t> over = withLength(kMaxFrameLength + 1);
  EXPECT_EQ(0u, CheckFrameHeader(over.data()));
  CFrameAssembler refusing;
  refusing.Append(over.data(), over.size());
  // One byte over the cap is refused from the header alone, without waiting for any body.
  EXPECT_EQ(CFrameAssembler::Result::kMalformed, refusing.Next(&frame));
}

// One case for the head parser. status and contentLength are checked only for kComplete, and -1 is
// what the cases expect when no Content-Length header is present.
struct HeadCase {
  const char* name;
  const char* head;
  HeadResult result;
  int status;
  int64_t contentLength;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class ResponseHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ResponseHeadTest, ReadsOrRefuses) {
  const std::string text = GetParam().head;
  ResponseHead head;
  EXPECT_EQ(GetParam().result,
            ParseResponseHead(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &head));
  // A refused or unfinished head is not inspected, so those cases carry 0, 0.
  if (GetParam().result == HeadResult::kComplete) {
    EXPECT_EQ(GetParam().status, head.status);
    EXPECT_EQ(GetParam().contentLength, head.contentLength);
  }
}

// The case names become the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Heads, ResponseHeadTest,
    ::testing::Values(
        HeadCase{"Ok", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", HeadResult::kComplete, 200,
                 12},
        HeadCase{"NoReason", "HTTP/1.0 404\r\n\r\n", HeadResult::kComplete, 404, -1},
        HeadCase{"CaseOfNames", "HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:7\r\n\r\n",
                 HeadResult::kComplete, 200, 7},
        HeadCase{"RangeRefused", "HTTP/1.1 416 X\r\nContent-Range: bytes */1000\r\n\r\n",
                 HeadResult::kComplete, 416, -1},
        HeadCase{"Incomplete", "HTTP/1.1 200 OK\r\nContent-Le", HeadResult::kNeedMore, 0, 0},
        HeadCase{"OtherProtocol", "SSH-2.0-OpenSSH_9\r\n\r\n", HeadResult::kMalformed, 0, 0},
        HeadCase{"Http2", "HTTP/2 200\r\n\r\n", HeadResult::kMalformed, 0, 0},
        HeadCase{"StatusTooSmall", "HTTP/1.1 099 X\r\n\r\n", HeadResult::kMalformed, 0, 0},
        HeadCase{"StatusLetters", "HTTP/1.1 2x0 X\r\n\r\n", HeadResult::kMalformed, 0, 0},
        HeadCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
                 HeadResult::kMalformed, 0, 0},
        HeadCase{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
                 HeadResult::kMalformed, 0, 0},
        HeadCase{"TwoLengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
                 HeadResult::kMalformed, 0, 0},
        HeadCase{"RangeBackwards", "HTTP/1.1 206 P\r\nContent-Range: bytes 9-3/10\r\n\r\n",
                 HeadResult::kMalformed, 0, 0},
        HeadCase{"RangePastTotal", "HTTP/1.1 206 P\r\nContent-Range: bytes 0-10/10\r\n\r\n",
                 HeadResult::kMalformed, 0, 0},
        HeadCase{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nbroken line\r\n\r\n",
                 HeadResult::kMalformed, 0, 0}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return info.param.name; });

// Filler lines grow the head past kMaxResponseHead without the blank line that would end it. The
// parser must refuse it rather than keep asking for more.
TEST(ResponseHead, EndlessHeadIsRefusedAtTheLimit) {
  std::string text = "HTTP/1.1 200 OK\r\n";
  while (text.size() < kMaxResponseHead + 100) text += "X-Filler: aaaaaaaaaaaaaaaa\r\n";
  ResponseHead head;
  EXPECT_EQ(HeadResult::kMalformed,
            ParseResponseHead(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &head));
}

TEST(ResponseHead, PartialAnswerGivesItsRange) {
  const std::string text =
      "HTTP/1.1 206 Partial\r\nContent-Range: bytes 100-199/1000\r\nContent-Length: "
      "100\r\n\r\nbody";
  ResponseHead head;
  ASSERT_EQ(HeadResult::kComplete,
            ParseResponseHead(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &head));
  // "bytes 100-199/1000" splits into first, last and total.
  EXPECT_TRUE(head.hasRange);
  EXPECT_EQ(100, head.rangeFirst);
  EXPECT_EQ(199, head.rangeLast);
  EXPECT_EQ(1000, head.rangeTotal);
  // headLength runs through the blank line, so it stops just before the four body bytes "body".
  EXPECT_EQ(text.size() - 4, head.headLength);
}

TEST(CChunkedDecoder, BodyFedByteByByteEqualsBodyFedAtOnce) {
  // The hex sizes are 4 for "Wiki" and 0E = 14 for "pedia in\r\n\r\nch", with an extension to skip
  // after the semicolon. Then come the 0 chunk, a trailer line and the final blank line. The
  // body's own CR LF pairs mean the decoder must count bytes, not look for line ends.
  const std::string coded =
      "4\r\nWiki\r\n0E;name=value\r\npedia in\r\n\r\nch\r\n0\r\nTrailer: x\r\n\r\n";
  std::vector<uint8_t> whole, pieces;
  CChunkedDecoder once;
  EXPECT_EQ(CChunkedDecoder::Result::kDone,
            once.Feed(reinterpret_cast<const uint8_t*>(coded.data()), coded.size(), &whole));
  CChunkedDecoder byByte;
  CChunkedDecoder::Result r = CChunkedDecoder::Result::kMore;
  // One byte per call puts a cut at every point, so the decoder's state must carry across calls. r
  // keeps only the last result, which must be kDone.
  for (char c : coded) r = byByte.Feed(reinterpret_cast<const uint8_t*>(&c), 1, &pieces);
  EXPECT_EQ(CChunkedDecoder::Result::kDone, r);
  EXPECT_EQ("Wikipedia in\r\n\r\nch", std::string(whole.begin(), whole.end()));
  EXPECT_EQ(whole, pieces);
}

TEST(CChunkedDecoder, RefusesBadSizesAndEndlessLines) {
  // The refused inputs are a negative size, an empty size line, 17 hex digits (more than 64 bits
  // hold), chunk data not followed by CR LF, and a 2000-character size line with no end.
  for (std::string coded :
       {std::string("-1\r\n"), std::string("\r\n"), std::string("1234567890abcdef0\r\n"),
        std::string("3\r\nabcXY"), std::string(2000, '1')}) {
    CChunkedDecoder decoder;
    std::vector<uint8_t> body;
    EXPECT_EQ(CChunkedDecoder::Result::kMalformed,
              decoder.Feed(reinterpret_cast<const uint8_t*>(coded.data()), coded.size(), &body))
        << coded.substr(0, 20);
  }
}

TEST(HttpRequest, PathsAreEncodedSoNoTextCanAddAHeader) {
  // Backslashes become slashes and a leading slash is added. Space and each UTF-8 byte are
  // percent-encoded in upper case.
  EXPECT_EQ("/a/b%20c/%E6%B8%B8.exe", EncodePath("a\\b c/\xE6\xB8\xB8.exe"));
  // CR, LF, colon and space are encoded too, so a path cannot end the request line and start a
  // header.
  EXPECT_EQ("/x%0D%0AHost%3A%20evil", EncodePath("/x\r\nHost: evil"));
  // A start offset of 5 gives the open-ended range "bytes=5-".
  EXPECT_EQ(
      "GET /f HTTP/1.1\r\nHost: h:81\r\nUser-Agent: OmbraNetwork/1.0\r\nAccept: */*\r\nConnection: "
      "close\r\n"
      "Range: bytes=5-\r\n\r\n",
      BuildGetRequest("h:81", "/f", 5));
}

}  // namespace

}  // namespace DecoderTestCases
