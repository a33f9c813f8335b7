// CVideoShareMem: the reader of "VIDEOSHAREMEM", 983040 bytes of named shared memory into
// which another program writes frames. Header of little-endian u32 fields (offsets below),
// then at most 921600 bytes of frame data. The data-length word is the hand-over: the writer
// fills data and header and then sets the length; the reader takes the frame and clears it.
// The reader announces the format it wants by writing it into the header. Owned by the
// media-player source; used on its polling thread. ParseFrame is bytes only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utility/ScopedHandle.h"

namespace ShareMemLayout {
constexpr size_t kBytes = 0xF0000;
constexpr size_t kLengthOffset = 0;
constexpr size_t kWidthOffset = 4;
constexpr size_t kHeightOffset = 8;
constexpr size_t kBytesPerPixelOffset = 12;
constexpr size_t kSequenceOffset = 20;
constexpr size_t kReaderProcessOffset = 24;
constexpr size_t kDataOffset = 36;
constexpr uint32_t kMaxData = 921600;  // 640 x 480 x 3
// A u32 field of the header at offset (unaligned, host order = little-endian): the one way
// the reader and every writer of the tests read and write them.
inline uint32_t GetField(const uint8_t* view, size_t offset) {
  uint32_t value;
  std::memcpy(&value, view + offset, sizeof(value));
  return value;
}
inline void PutField(uint8_t* view, size_t offset, uint32_t value) {
  std::memcpy(view + offset, &value, sizeof(value));
}
}  // namespace ShareMemLayout

class CVideoShareMem {
 public:
  CVideoShareMem();
  ~CVideoShareMem();
  CVideoShareMem(const CVideoShareMem&) = delete;
  CVideoShareMem& operator=(const CVideoShareMem&) = delete;

  bool IsOpen() const { return m_view != nullptr; }
  void SetFormat(int width, int height, int bytesPerPixel);
  // Takes a waiting frame of the wanted format into destination (capacity bytes; a longer
  // frame is cut to it). 1 when a frame was taken, else 0.
  int ReadFrame(void* destination, size_t capacity, uint32_t* length, int* width, int* height);

 private:
  int m_width = 160;
  int m_height = 120;
  int m_bytesPerPixel = 3;
  Ombra::Client::Utility::CScopedHandle m_mapping;
  uint8_t* m_view = nullptr;
};

// What a frame header offers, read from a byte range of at least kDataOffset bytes.
struct ShareMemFrame {
  uint32_t length;
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerPixel;
  uint32_t sequence;
};
bool ReadShareMemHeader(const uint8_t* header, size_t bytes, ShareMemFrame* out);
