// Frame buffers in named shared memory: the layout other modules and processes read, the
// hand-over of a frame and its flag, and the mutex "UserBuffer".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/video/capture/CaptureTestSupport.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/UserBuffer.h"

namespace UserBufferTestCases {
using namespace CaptureTest;

// Copies the word out with memcpy, so offsets that are not a multiple of 4 from an aligned base
// need no aligned access; the byte order is the machine's own.
uint32_t ReadU32(const void* view, size_t offset) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(view) + offset, sizeof(value));
  return value;
}

// The mapping name is the prefix, "_UserBuffer" and the user number, so "QMZ" and 12345 give
// "QMZ_UserBuffer12345". Its region must hold the frame plus at least 60 more bytes.
TEST(UserBuffer, LayoutIsTheSharedOneUnderItsName) {
  CUserBuffer buffer(12345, kWidth, kHeight, "QMZ");
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "QMZ_UserBuffer12345");
  ASSERT_NE(nullptr, mapping);
  const uint8_t* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(view, &info, sizeof(info));
  EXPECT_GE(info.RegionSize, kFrameBytes + 60);

  // Word 0 holds the user number, and a bitmap header starts at byte 4: size 40, width, height,
  // planes 1 with 24 bits packed into one word at 16, compression 0 at 20, and image size at 24.
  // Words 28 to 48 are zero. The pixels begin 48 bytes after the header pointer.
  EXPECT_EQ(12345u, ReadU32(view, 0));
  const uint32_t header[] = {40, kWidth, kHeight};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(header[i], ReadU32(view, 4 + 4 * i)) << i;
  EXPECT_EQ(1u | (24u << 16), ReadU32(view, 16));  // planes, bit count
  EXPECT_EQ(0u, ReadU32(view, 20));                // BI_RGB
  EXPECT_EQ(kFrameBytes, ReadU32(view, 24));       // biSizeImage
  for (size_t offset = 28; offset < 52; offset += 4) EXPECT_EQ(0u, ReadU32(view, offset)) << offset;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer.GetBufferPtr()) -
                reinterpret_cast<uint8_t*>(buffer.GetBmpInfoPtr()),
            48);
  EXPECT_EQ(12345u, buffer.GetUin());
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

// A second object for the same user opens the same mapping without resetting it. It sees the flag
// at 1 and the written picture, and clearing the flag through it shows in the first object.
TEST(UserBuffer, TwoObjectsOfOneUserShareTheFrameAndASecondOpenKeepsTheFlag) {
  CUserBuffer writer(0, kWidth, kHeight, "QMZ");
  std::vector<uint8_t> picture = Picture(7);
  ASSERT_EQ(1, writer.Lock(0));
  std::memcpy(writer.GetBufferPtr(), picture.data(), picture.size());
  writer.SetbUpdate(1);
  writer.Unlock(0);

  CUserBuffer reader(0, kWidth, kHeight, "QMZ");
  EXPECT_EQ(1, reader.IsUpdate());
  EXPECT_EQ(0, std::memcmp(reader.GetBufferPtr(), picture.data(), picture.size()));
  reader.SetbUpdate(0);
  EXPECT_EQ(0, writer.IsUpdate());
}

// The peer process writes Picture(11) into user 4242's buffer and sets the flag, then exits with
// 0; the test takes the lock with a 1000 ms wait before reading.
TEST(UserBuffer, FrameAndFlagCrossToAnotherProcess) {
  CUserBuffer buffer(4242, kWidth, kHeight, "QMZ");
  ASSERT_EQ(0, WaitPeer(StartPeer(L"userbuffer 4242 11")));
  ASSERT_EQ(1, buffer.IsUpdate());
  ASSERT_EQ(1, buffer.Lock(1000));
  std::vector<uint8_t> expected = Picture(11);
  EXPECT_EQ(0, std::memcmp(buffer.GetBufferPtr(), expected.data(), expected.size()));
  buffer.SetbUpdate(0);
  buffer.Unlock(0);
}

// Buffers of users 1 and 2 differ, yet while a thread holds other's lock, mine.Lock(0) returns 0
// at once. So one mutex serves every buffer, and a timeout of 0 tries without waiting.
TEST(UserBuffer, LockIsSharedByEveryBufferAndTriesWithoutWaiting) {
  CUserBuffer mine(1, kWidth, kHeight, "QMZ");
  CUserBuffer other(2, kWidth, kHeight, "QMZ");
  EXPECT_EQ(1, mine.Lock(0));
  mine.Unlock(0);
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    other.Lock(INFINITE);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    other.Unlock(0);
  });
  WaitForSingleObject(held, INFINITE);
  EXPECT_EQ(0, mine.Lock(0));
  SetEvent(release);
  holder.join();
  EXPECT_EQ(1, mine.Lock(1000));
  mine.Unlock(0);
  CloseHandle(held);
  CloseHandle(release);
}

// The thread ends without Unlock, which leaves the mutex abandoned. A later Lock from another
// thread must count that as taken and return 1.
TEST(UserBuffer, AMutexAbandonedByADeadHolderCountsAsTaken) {
  CUserBuffer buffer(3, kWidth, kHeight, "QMZ");
  std::thread dies([&] { buffer.Lock(INFINITE); });  // ends holding the mutex
  dies.join();
  EXPECT_EQ(1, buffer.Lock(1000));
  buffer.Unlock(0);
}

// Taking two named mutexes in one wait: all or none is held, and one abandoned by a thread
// that died holding it counts as taken.
TEST(NamedMutexes, OneWaitTakesBothOrNoneAndAnAbandonedOneCountsAsTaken) {
  // The process id in the names keeps these mutexes apart from other runs. freeElsewhere tries
  // Lock(0) on a fresh thread, so the test thread's own ownership does not count as free.
  const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
  CNamedMutex first((L"OmbraTestFirst" + suffix).c_str());
  CNamedMutex second((L"OmbraTestSecond" + suffix).c_str());
  auto freeElsewhere = [](const CNamedMutex& mutex) {
    bool taken = false;
    std::thread other([&] {
      taken = mutex.Lock(0);
      if (taken) mutex.Unlock();
    });
    other.join();
    return taken;
  };
  // The second mutex is left abandoned before the two-lock waits below.
  std::thread dies([&] { second.Lock(); });  // ends holding the second
  dies.join();
  {
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
      first.Lock();
      SetEvent(held);
      WaitForSingleObject(release, INFINITE);
      first.Unlock();
    });
    WaitForSingleObject(held, INFINITE);
    {
      CNamedMutexesGuard busy({&first, &second}, 50);
      EXPECT_FALSE(busy.Owns());
    }
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);
  }
  {
    // With the first free and the second abandoned, one wait takes both. Release(second) gives
    // back only the second, and leaving the scope releases the first.
    CNamedMutexesGuard both({&first, &second}, 1000);
    ASSERT_TRUE(both.Owns());
    EXPECT_FALSE(freeElsewhere(first));
    EXPECT_FALSE(freeElsewhere(second));
    both.Release(second);
    EXPECT_TRUE(freeElsewhere(second));
    EXPECT_FALSE(freeElsewhere(first));
  }
  EXPECT_TRUE(freeElsewhere(first));
  EXPECT_TRUE(freeElsewhere(second));
}

// The copy keeps the mapping and its view alive after the original is destroyed. A third object
// for user 77 then sees the flag and the 0x5A bytes written through the copy.
TEST(UserBuffer, ACopyOutlivesTheOriginal) {
  std::unique_ptr<CUserBuffer> original(new CUserBuffer(77, kWidth, kHeight, "QMZ"));
  CUserBuffer copy(*original);
  original.reset();
  ASSERT_NE(nullptr, copy.GetBufferPtr());
  ASSERT_EQ(1, copy.Lock(1000));
  std::memset(copy.GetBufferPtr(), 0x5A, kFrameBytes);
  copy.SetbUpdate(1);
  copy.Unlock(0);
  CUserBuffer third(77, kWidth, kHeight, "QMZ");
  EXPECT_EQ(1, third.IsUpdate());
  EXPECT_EQ(0x5A, static_cast<uint8_t*>(third.GetBufferPtr())[kFrameBytes - 1]);
}

// The mapping for user 88 is first made at 160x120. A later kWidth x kHeight open of that name
// gets null pointers and IsUpdate 0, and SetbUpdate then writes nothing.
TEST(UserBuffer, ABiggerOpenOfASmallerMappingGetsNoView) {
  CUserBuffer small(88, 160, 120, "QMZ");
  ASSERT_NE(nullptr, small.GetBufferPtr());
  CUserBuffer bigger(88, kWidth, kHeight, "QMZ");
  EXPECT_EQ(nullptr, bigger.GetBufferPtr());
  EXPECT_EQ(nullptr, bigger.GetBmpInfoPtr());
  EXPECT_EQ(0, bigger.IsUpdate());
  bigger.SetbUpdate(1);  // nothing to write to; must not crash
}

// 250 'P' characters plus "_UserBuffer" (11) and "123456" (6) come to 267 characters, past the 255
// limit, so no view is made.
TEST(UserBuffer, ANameLongerThan255CharactersIsRefused) {
  std::string prefix(250, 'P');
  CUserBuffer buffer(123456, kWidth, kHeight, prefix.c_str());
  EXPECT_EQ(nullptr, buffer.GetBufferPtr());
}

}  // namespace UserBufferTestCases
