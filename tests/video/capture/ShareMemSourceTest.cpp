// The shared-memory source "VIDEOSHAREMEM": the reader's side of the length-word hand-over,
// against the test itself as writer and against a frame writer in another process.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/video/capture/CaptureTestSupport.h"
#include "video/capture/VideoDeviceMediaPlayer.h"
#include "video/capture/VideoShareMem.h"

namespace ShareMemSourceTestCases {
using namespace CaptureTest;
using namespace ShareMemLayout;

// Plays the writer's side: creates the mapping named "VIDEOSHAREMEM" at the full layout size
// kBytes, or opens it if it already exists, and maps all of it writable; Get and Put read and
// write 32-bit header words at the ShareMemLayout offsets.
class SharedView {
 public:
  SharedView() {
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   static_cast<DWORD>(kBytes), L"VIDEOSHAREMEM");
    m_view = static_cast<uint8_t*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0));
  }
  ~SharedView() {
    UnmapViewOfFile(m_view);
    CloseHandle(m_mapping);
  }
  uint32_t Get(size_t offset) const { return GetField(m_view, offset); }
  void Put(size_t offset, uint32_t value) { PutField(m_view, offset, value); }
  uint8_t* Data() { return m_view + kDataOffset; }

 private:
  HANDLE m_mapping;
  uint8_t* m_view;
};

TEST(ShareMemReader, AnnouncesItsFormatAndTakesOnlyNumberedFramesWithData) {
  SharedView writer;
  writer.Put(kLengthOffset, 999);  // a frame left waiting from before
  CVideoShareMem reader;
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(0u, writer.Get(kLengthOffset));
  EXPECT_EQ(GetCurrentProcessId(), writer.Get(kReaderProcessOffset));

  // With no frame waiting, the first ReadFrame returns 0 but has already published the asked
  // width, height and 3 bytes per pixel for the writer to read back.
  reader.SetFormat(kWidth, kHeight, 3);
  std::vector<uint8_t> frame(kFrameBytes + 8);
  uint32_t length = 0;
  int width = 0;
  int height = 0;
  EXPECT_EQ(0, reader.ReadFrame(frame.data(), frame.size(), &length, &width, &height));
  EXPECT_EQ(static_cast<uint32_t>(kWidth), writer.Get(kWidthOffset));
  EXPECT_EQ(static_cast<uint32_t>(kHeight), writer.Get(kHeightOffset));
  EXPECT_EQ(3u, writer.Get(kBytesPerPixelOffset));

  // Rows in order: sequence 0 is refused even with a full length, length 0 is refused, a length
  // one past kMaxData is refused, and sequence 5 with kFrameBytes is taken (1). Each row refills
  // the picture from its sequence number, so the final memcmp against Picture(5) shows that only
  // the last row was copied.
  struct Case {
    uint32_t sequence;
    uint32_t length;
    int taken;
  } cases[] = {{0, kFrameBytes, 0}, {5, 0, 0}, {5, kMaxData + 1, 0}, {5, kFrameBytes, 1}};
  for (const Case& c : cases) {
    FillPicture(writer.Data(), kWidth, kHeight, c.sequence);
    writer.Put(kSequenceOffset, c.sequence);
    writer.Put(kLengthOffset, c.length);
    EXPECT_EQ(c.taken, reader.ReadFrame(frame.data(), frame.size(), &length, &width, &height))
        << c.sequence << " " << c.length;
  }
  // The taken frame reports kFrameBytes, and the reader has set the length word back to 0, handing
  // the slot back to the writer.
  EXPECT_EQ(static_cast<uint32_t>(kFrameBytes), length);
  EXPECT_EQ(0u, writer.Get(kLengthOffset));
  EXPECT_EQ(0, std::memcmp(Picture(5).data(), frame.data(), kFrameBytes));
}

TEST(ShareMemReader, ASmallerMemoryOfThatNameMadeByAnotherProgramIsNotUsed) {
  // One page where the reader would write its header fields and copy up to 921600 bytes.
  HANDLE small =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"VIDEOSHAREMEM");
  ASSERT_NE(nullptr, small);
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(small, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  PutField(view, kLengthOffset, 999);
  {
    CVideoShareMem reader;
    EXPECT_FALSE(reader.IsOpen());
    std::vector<uint8_t> frame(kFrameBytes + 8);
    uint32_t length = 0;
    int width = 0;
    int height = 0;
    EXPECT_EQ(0, reader.ReadFrame(frame.data(), frame.size(), &length, &width, &height));
  }
  EXPECT_EQ(999u, GetField(view, kLengthOffset));
  UnmapViewOfFile(view);
  CloseHandle(small);
}

// The writer announces 640x480x3 while the reader asked for kWidth x kHeight. The reader returns 0
// and rewrites the width word to its own. It leaves the length non-zero, so the frame is not
// consumed.
TEST(ShareMemReader, AFrameInAnotherFormatIsNotTaken) {
  SharedView writer;
  CVideoShareMem reader;
  reader.SetFormat(kWidth, kHeight, 3);
  writer.Put(kWidthOffset, 640);
  writer.Put(kHeightOffset, 480);
  writer.Put(kBytesPerPixelOffset, 3);
  writer.Put(kSequenceOffset, 1);
  writer.Put(kLengthOffset, 640 * 480 * 3);
  std::vector<uint8_t> frame(kFrameBytes + 8);
  uint32_t length = 0;
  int width = 0;
  int height = 0;
  EXPECT_EQ(0, reader.ReadFrame(frame.data(), frame.size(), &length, &width, &height));
  EXPECT_EQ(static_cast<uint32_t>(kWidth), writer.Get(kWidthOffset));
  EXPECT_NE(0u, writer.Get(kLengthOffset));
}

// Another process run as "writer 5 moving" must exit with 0 before the check. CFrameGuard holds
// the source's frame while the test reads FrameBuffer, whose content must equal Picture(15).
TEST(ShareMemSource, FramesOfAWriterProcessArriveWhole) {
  CVideoDeviceMediaPlayer source(nullptr, kWidth, kHeight);
  ASSERT_EQ(1, source.Start());
  ASSERT_EQ(0, WaitPeer(StartPeer(L"writer 5 moving")));
  CVideoDeviceBase::CFrameGuard guard(source);
  EXPECT_TRUE(source.HasNewFrame());
  ASSERT_EQ(static_cast<uint32_t>(kFrameBytes), source.FrameLength());
  EXPECT_EQ(0, std::memcmp(Picture(15).data(), source.FrameBuffer(), kFrameBytes));
}

// The peer run as "writer 2 lie" sets the length word to a value the buffer cannot hold. The
// length the source keeps equals its capacity, kFrameBytes + 8, rather than the written value.
TEST(ShareMemSource, AWriterThatLiesAboutTheLengthIsCutToTheFrameBuffer) {
  CVideoDeviceMediaPlayer source(nullptr, kWidth, kHeight);
  ASSERT_EQ(1, source.Start());
  ASSERT_EQ(0, WaitPeer(StartPeer(L"writer 2 lie")));
  CVideoDeviceBase::CFrameGuard guard(source);
  EXPECT_TRUE(source.HasNewFrame());
  EXPECT_EQ(source.FrameCapacity(), source.FrameLength());
  EXPECT_EQ(kFrameBytes + 8, source.FrameCapacity());
}

}  // namespace ShareMemSourceTestCases
