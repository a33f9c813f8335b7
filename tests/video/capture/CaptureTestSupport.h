// Shared by the capture tests and their peer program: test pictures, PSNR, the peer's path,
// and a process runner.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/HangGuard.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/VideoShareMem.h"
#include "video/capture/XvidCodec.h"

namespace CaptureTest {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 3;

// A smooth picture that XviD keeps well; seed moves it.
inline void FillPicture(uint8_t* pixels, int width, int height, uint32_t seed) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
      p[0] = static_cast<uint8_t>((x + seed) * 255 / (width + 64));
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>(((x / 40 + y / 40 + seed) % 2) ? 200 : 60);
    }
  }
}

inline std::vector<uint8_t> Picture(uint32_t seed, int width = kWidth, int height = kHeight) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  FillPicture(pixels.data(), width, height, seed);
  return pixels;
}

// Noise that no encoder squeezes: an intra frame of it is large.
inline std::vector<uint8_t> Noise(uint32_t seed, size_t bytes = kFrameBytes) {
  std::vector<uint8_t> pixels(bytes);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double error = 0;
  for (size_t i = 0; i < bytes; ++i) {
    double d = double(a[i]) - double(b[i]);
    error += d * d;
  }
  if (error == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (error / double(bytes)));
}

inline std::wstring BesideExe(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Starts the peer program with arguments; the handle of its process (null on failure).
inline HANDLE StartPeer(const std::wstring& arguments) {
  std::wstring exe = BesideExe(L"CaptureFramePeer.exe");
  std::wstring line = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

using Ombra::TestSupport::HangGuardMs;

// Waits for the peer to end; its exit code, or -1 when the hang guard of guardMs (idle,
// scaled by OMBRA_TIME_SCALE) gave up.
inline int WaitPeer(HANDLE process, DWORD guardMs = 20000) {
  if (process == nullptr) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, HangGuardMs(guardMs)) == WAIT_OBJECT_0)
    GetExitCodeProcess(process, &code);
  else
    TerminateProcess(process, 99);
  CloseHandle(process);
  return static_cast<int>(code);
}

// Polls cond every few ms until it holds or the hang guard of guardMs (idle, scaled) gave up
// (for state another process or thread changes without an event to wait on).
template <typename Cond>
bool WaitUntil(Cond cond, DWORD guardMs = 10000) {
  const DWORD start = GetTickCount();
  const DWORD limit = HangGuardMs(guardMs);
  while (!cond()) {
    if (GetTickCount() - start > limit) return false;
    Sleep(5);
  }
  return true;
}

// Holds the calling thread, delivering none of its messages, until a frame writer has written
// frames frames into "VIDEOSHAREMEM" (the sequence number of its last) or has ended: a host
// that is slow to take its pictures. False when the writer's memory cannot be read.
inline bool StandStillWhileWriting(HANDLE writer, uint32_t frames, DWORD guardMs = 30000) {
  HANDLE mapping = nullptr;
  if (!WaitUntil([&] {
        mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, CamrillNames::kShareMemory);
        return mapping != nullptr || WaitForSingleObject(writer, 0) == WAIT_OBJECT_0;
      }) ||
      mapping == nullptr) {
    return false;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, ShareMemLayout::kDataOffset);
  const bool ok = view != nullptr && WaitUntil(
                                         [&] {
                                           return ShareMemLayout::GetField(
                                                      static_cast<const uint8_t*>(view),
                                                      ShareMemLayout::kSequenceOffset) >= frames ||
                                                  WaitForSingleObject(writer, 0) == WAIT_OBJECT_0;
                                         },
                                         guardMs);
  if (view != nullptr) UnmapViewOfFile(view);
  CloseHandle(mapping);
  return ok;
}

// A key frame of the engine's own stream of Picture(seed); empty when XviD made none.
inline std::vector<uint8_t> EncodedKeyFrame(uint32_t seed) {
  CxvidVideoCodec encoder;
  if (encoder.Init(kWidth, kHeight, CxvidVideoCodec::kEncoder) != 0) return {};
  std::vector<uint8_t> picture = Picture(seed);
  const uint8_t* encoded = nullptr;
  bool key = false;
  int size = encoder.Encode(picture.data(), &encoded, &key);
  if (size <= 0 || !key) return {};
  return std::vector<uint8_t>(encoded, encoded + size);
}

}  // namespace CaptureTest
