// The capture tests' peer program, a separate process like the real frame writers:
//   userbuffer <uin> <seed>      writes a 320x240 picture into QMZ_UserBuffer<uin> and sets
//                                its update flag, under the mutex "UserBuffer"
//   writer <frames> <mode>       writes frames into "VIDEOSHAREMEM" for the engine's reader:
//                                mode "moving" (a new picture each frame), "still" (the same
//                                picture), "lie" (a length above what the reader's buffer holds)
//   stream <event> <mode>        writes frames as writer does until the named event is set
//                                (a host that has what it waits for), however many it takes
//   holdbuffer <name>            a reader of QMZ_UserBuffer0 that holds the mutex "UserBuffer"
//                                from when it sets the event "<name>-held" until the event
//                                "<name>-release" is set (at most 30 s)
// Exit code 0 when everything was written (streaming: when stopped; holding: when released).
// Each wait for the other side is a hang guard, scaled by OMBRA_TIME_SCALE.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/video/capture/CaptureTestSupport.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoShareMem.h"

namespace {

using namespace CaptureTest;
using namespace ShareMemLayout;

// ms, idle: the hang guards of the waits for the mutex "UserBuffer", which its users hold
// for a copy of one frame, for the reader, and for the test's release.
constexpr DWORD kLockWaitMs = 5000;
constexpr DWORD kReaderWaitMs = 15000;
constexpr DWORD kReleaseWaitMs = 30000;

int WriteUserBuffer(unsigned long uin, uint32_t seed) {
  CUserBuffer buffer(uin, kWidth, kHeight, "QMZ");
  if (buffer.GetBufferPtr() == nullptr || !buffer.Lock(HangGuardMs(kLockWaitMs))) return 2;
  FillPicture(static_cast<uint8_t*>(buffer.GetBufferPtr()), kWidth, kHeight, seed);
  buffer.SetbUpdate(1);
  buffer.Unlock(0);
  return 0;
}

// Writes that many frames, or with a stop event as many as it takes until the event is set;
// stopped, it ends at once with 0.
int WriteFrames(int frames, const std::string& mode, HANDLE stop = nullptr) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(kBytes), L"VIDEOSHAREMEM");
  if (mapping == nullptr) return 2;
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (view == nullptr) return 3;
  auto stopped = [&] { return stop != nullptr && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; };
  for (int frame = 1; stop != nullptr || frame <= frames; ++frame) {
    // The reader announces its format and takes each frame by clearing the length.
    bool ready = WaitUntil(
        [&] {
          return stopped() ||
                 (GetField(view, kWidthOffset) == kWidth &&
                  GetField(view, kHeightOffset) == kHeight &&
                  GetField(view, kBytesPerPixelOffset) == 3 && GetField(view, kLengthOffset) == 0);
        },
        kReaderWaitMs);
    if (stopped()) return 0;
    if (!ready) return 4;
    FillPicture(view + kDataOffset, kWidth, kHeight, mode == "moving" ? frame * 3 : 0);
    PutField(view, kSequenceOffset, static_cast<uint32_t>(frame));
    uint32_t length = mode == "lie" ? kMaxData : static_cast<uint32_t>(kFrameBytes);
    MemoryBarrier();
    PutField(view, kLengthOffset, length);
  }
  bool taken = WaitUntil([&] { return GetField(view, kLengthOffset) == 0; }, kReaderWaitMs);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return taken ? 0 : 5;
}

int HoldUserBuffer(const std::string& name) {
  CUserBuffer buffer(0, kWidth, kHeight, "QMZ");
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (name + "-held").c_str());
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str());
  if (held == nullptr || release == nullptr || !buffer.Lock(HangGuardMs(kLockWaitMs))) return 2;
  SetEvent(held);
  DWORD waited = WaitForSingleObject(release, HangGuardMs(kReleaseWaitMs));
  buffer.Unlock(0);
  CloseHandle(held);
  CloseHandle(release);
  return waited == WAIT_OBJECT_0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "userbuffer")
    return WriteUserBuffer(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10));
  if (argc >= 4 && std::string(argv[1]) == "writer")
    return WriteFrames(std::atoi(argv[2]), argv[3]);
  if (argc >= 4 && std::string(argv[1]) == "stream") {
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    return stop != nullptr ? WriteFrames(0, argv[3], stop) : 6;
  }
  if (argc >= 3 && std::string(argv[1]) == "holdbuffer") return HoldUserBuffer(argv[2]);
  return 1;
}
