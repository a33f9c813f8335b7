// The VOL reader that keeps a stream of another picture size from XviD, and the XviD core's
// decoder behind both codecs: made for its own size, never handed a VOL of another, and made
// again when XviD reports it broken.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/video/capture/CaptureTestSupport.h"
#include "tests/video/capture/VolBuilder.h"
#include "video/capture/XvidCore.h"
#include "video/capture/XvidVol.h"

namespace XvidVolTestCases {
using namespace CaptureTest;
using VolTest::BuildVol;
using VolTest::VolFields;

// AllVolsState is true when each VOL in the bytes states exactly this width and height. The later
// tests show that bytes with no VOL at all also pass.
bool States(const std::vector<uint8_t>& bytes, int width = kWidth, int height = kHeight) {
  return XvidVol::AllVolsState(bytes.data(), bytes.size(), width, height);
}

VolFields Sized(uint32_t width, uint32_t height) {
  VolFields fields;
  fields.width = width;
  fields.height = height;
  return fields;
}

// a is taken by value so the result can be built in place and returned without changing the
// caller's vector.
std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case is checked three times: with its own 320x240, which must pass, then at 8191x8191 and
// with a height 16 too large, which must both fail. This shows the reader finds the size fields
// past every mix of optional fields.
TEST(XvidVol, SizeIsReadPastEveryOptionalField) {
  struct Case {
    const char* name;
    VolFields fields;
  };
  std::vector<Case> cases;
  VolFields all;
  all.objectLayerIdentifier = all.extendedPar = all.controlParameters = all.vbvParameters = true;
  all.fixedRate = true;
  cases.push_back({"plain", VolFields()});
  cases.push_back({"every optional field", all});
  VolFields control;
  control.controlParameters = true;
  cases.push_back({"control without vbv", control});
  // These resolutions change the width of the fixed-rate increment field in BuildVol. 1 and 2 give
  // 1 bit, 16 gives 4 bits and 17 gives 5, and 65535 stops at the 16-bit cap. A reader that got
  // this width wrong would read the size from the wrong bits.
  for (uint32_t resolution : {1u, 2u, 16u, 17u, 30000u, 65535u}) {
    VolFields fixed;
    fixed.fixedRate = true;
    fixed.timeResolution = resolution;
    cases.push_back({"fixed rate", fixed});
  }
  for (const Case& c : cases) {
    EXPECT_TRUE(States(BuildVol(c.fields))) << c.name;
    VolFields hostile = c.fields;
    // 8191 is the largest value the 13-bit width and height fields can hold.
    hostile.width = hostile.height = 8191;
    EXPECT_FALSE(States(BuildVol(hostile))) << c.name;
    hostile.width = kWidth;
    hostile.height = kHeight + 16;
    EXPECT_FALSE(States(BuildVol(hostile))) << c.name;
  }
}

TEST(XvidVol, OnlyCompleteRectangularVolsOfTheSizeAreAccepted) {
  VolFields cut;
  cut.cutBeforeHeight = true;
  VolFields grayscale;
  grayscale.shape = 3;
  grayscale.objectLayerIdentifier = true;
  const std::vector<uint8_t> good = BuildVol(VolFields());
  const std::vector<uint8_t> hostile = BuildVol(Sized(8191, 8191));
  // cutBeforeHeight ends the bytes five bits into the height field. A VOL whose size cannot be
  // read in full is refused, not passed.
  EXPECT_FALSE(States(BuildVol(cut)));
  // BuildVol writes no width or height for the grayscale shape, so this VOL states no size and is
  // refused.
  EXPECT_FALSE(States(BuildVol(grayscale)));
  // Any VOL of the bytes counts, wherever it stands.
  EXPECT_FALSE(States(Joined(good, hostile)));
  // A short run of bytes that begins with a start code of another kind does not hide the hostile
  // VOL that follows it.
  EXPECT_FALSE(States(Joined(std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB6, 0x42}, hostile)));
  EXPECT_TRUE(States(Joined(good, good)));
  // Bytes without a VOL announce nothing.
  EXPECT_TRUE(States(Noise(5, 4000)));
  // A bare start-code prefix with nothing after it also passes.
  EXPECT_TRUE(States(std::vector<uint8_t>{0x00, 0x00, 0x01}));
}

// The real encoder's key frame carries a VOL of kWidth x kHeight, so it passes at its own size and
// fails at 640x480.
TEST(XvidVol, TheEncodersOwnStreamStatesItsSize) {
  const std::vector<uint8_t> stream = EncodedKeyFrame(1);
  ASSERT_FALSE(stream.empty());
  EXPECT_TRUE(States(stream));
  EXPECT_FALSE(States(stream, 640, 480));
}

// XviD's entries for the core, recording what they are asked.
struct FakeXvid {
  // The three entry points in XvidEntries are plain static functions, so they reach the recording
  // only through current. Each test sets current before it makes a core and clears it at its end.
  static FakeXvid* current;
  struct Create {
    int width;
    int height;
  };
  std::vector<Create> creates;
  std::vector<void*> decodedOn;
  std::vector<void*> destroyed;
  int failDecodes = 0;  // the next ones answer XVID_ERR_MEMORY
  // Handles are the numbers 1, 2, ... cast to pointers, so tests can compare them against
  // Handle(n).
  int nextHandle = 1;

  static int Global(void*, int, void*, void*) { return 0; }
  static int Encore(void*, int, void*, void*) { return XVID_ERR_FAIL; }
  static int Decore(void* handle, int operation, void* parameter, void* statistics) {
    FakeXvid& self = *current;
    switch (operation) {
      case XVID_DEC_CREATE: {
        auto* create = static_cast<xvid_dec_create_t*>(parameter);
        self.creates.push_back({create->width, create->height});
        create->handle = reinterpret_cast<void*>(static_cast<intptr_t>(self.nextHandle++));
        return 0;
      }
      case XVID_DEC_DESTROY:
        self.destroyed.push_back(handle);
        return 0;
      case XVID_DEC_DECODE: {
        self.decodedOn.push_back(handle);
        if (self.failDecodes > 0) {
          --self.failDecodes;
          return XVID_ERR_MEMORY;
        }
        // A successful decode reports that no picture came out and claims the whole input was
        // consumed. The core then answers kNoPicture.
        static_cast<xvid_dec_stats_t*>(statistics)->type = XVID_TYPE_NOTHING;
        return static_cast<xvid_dec_frame_t*>(parameter)->length;
      }
    }
    // Any other operation, and any decore call the fake does not know, fails.
    return XVID_ERR_FAIL;
  }
};
FakeXvid* FakeXvid::current = nullptr;
const XvidEntries kFakeEntries = {FakeXvid::Global, FakeXvid::Encore, FakeXvid::Decore};

void* Handle(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

TEST(XvidCore, DecoderIsMadeForItsSizeAndNeverGivenAVolOfAnother) {
  FakeXvid fake;
  FakeXvid::current = &fake;
  std::vector<uint8_t> output(kFrameBytes);
  {
    CXvidCore core(kFakeEntries);
    ASSERT_EQ(0, core.CreateDecoder(kWidth, kHeight));
    ASSERT_EQ(1u, fake.creates.size());
    EXPECT_EQ(kWidth, fake.creates[0].width);
    EXPECT_EQ(kHeight, fake.creates[0].height);
    // Each frame is a VOL of side x side followed by noise. None of these sizes is 320x240; 640
    // and 16 are ordinary sizes as well as wrong ones.
    for (uint32_t side : {8191u, 640u, 8191u, 16u}) {
      std::vector<uint8_t> frame = Joined(BuildVol(Sized(side, side)), Noise(side, 500));
      EXPECT_EQ(CXvidCore::Decoded::kFailed,
                core.Decode(frame.data(), frame.size(), output.data()));
    }
    // The fake's decode was never entered, so the core refused all four mismatched VOLs itself
    // before they reached XviD.
    EXPECT_TRUE(fake.decodedOn.empty());
    std::vector<uint8_t> own = Joined(BuildVol(VolFields()), Noise(1, 500));
    // A frame whose VOL states the decoder's own size goes through to XviD exactly once.
    EXPECT_EQ(CXvidCore::Decoded::kNoPicture, core.Decode(own.data(), own.size(), output.data()));
    EXPECT_EQ(1u, fake.decodedOn.size());
  }
  // Leaving the scope destroyed handle 1 exactly once.
  EXPECT_EQ(std::vector<void*>{Handle(1)}, fake.destroyed);
  FakeXvid::current = nullptr;
}

TEST(XvidCore, ADecoderXvidReportsBrokenIsLeftBehindAndMadeAgain) {
  FakeXvid fake;
  FakeXvid::current = &fake;
  std::vector<uint8_t> output(kFrameBytes);
  std::vector<uint8_t> own = Joined(BuildVol(VolFields()), Noise(2, 500));
  {
    CXvidCore core(kFakeEntries);
    ASSERT_EQ(0, core.CreateDecoder(kWidth, kHeight));
    // Only the next decode fails, with XVID_ERR_MEMORY; after that the fake's decodes succeed.
    fake.failDecodes = 1;
    EXPECT_EQ(CXvidCore::Decoded::kFailed, core.Decode(own.data(), own.size(), output.data()));
    // Made again at once, for the same size; the broken one is never touched again.
    ASSERT_EQ(2u, fake.creates.size());
    EXPECT_EQ(kWidth, fake.creates[1].width);
    EXPECT_EQ(kHeight, fake.creates[1].height);
    EXPECT_EQ(CXvidCore::Decoded::kNoPicture, core.Decode(own.data(), own.size(), output.data()));
    // The second decode went to the new handle 2; the broken handle 1 got only the failed call.
    EXPECT_EQ((std::vector<void*>{Handle(1), Handle(2)}), fake.decodedOn);
  }
  // Only handle 2 is destroyed when the core goes. Handle 1 was left behind without a destroy
  // call.
  EXPECT_EQ(std::vector<void*>{Handle(2)}, fake.destroyed);
  FakeXvid::current = nullptr;
}

}  // namespace XvidVolTestCases
