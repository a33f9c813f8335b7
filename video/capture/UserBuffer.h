// CUserBuffer: one user's current video frame in named, page-file-backed shared memory
// "<prefix>_UserBuffer<user id>", seen alike by every object, module and process that opens
// the same name. Layout: user id, BITMAPINFO header, update flag, width x height x 3 pixels.
// The named mutex "UserBuffer" guards the frame contents of every user; the object's own
// critical section guards only its fields. Each object (a copy too) owns its own handles and
// view and releases them when destroyed; the shared memory lives while any view remains.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "video/capture/CamrillApi.h"

namespace UserBufferLayout {
constexpr size_t kUinOffset = 0;
constexpr size_t kBitmapInfoOffset = 4;
constexpr size_t kBitmapInfoBytes = 44;  // BITMAPINFOHEADER and one colour table entry
constexpr size_t kUpdateFlagOffset = 48;
constexpr size_t kPixelsOffset = 52;
constexpr size_t kSpareBytes = 8;
constexpr size_t kHeaderBytes = kPixelsOffset + kSpareBytes;  // the 60 bytes beside the pixels
constexpr size_t kMaxNameLength = 255;
constexpr int kMaxSide = 4096;  // pixels; a bigger frame is refused
// Bytes of the shared memory for a frame of width x height, 0 when the size is refused.
inline size_t MappingBytes(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 + kHeaderBytes;
}
}  // namespace UserBufferLayout

class CAMRILL_API CUserBuffer {
 public:
  CUserBuffer(unsigned long uin, int width, int height, const char* prefix);
  // A copy opens its own handles and view of the same shared memory.
  CUserBuffer(const CUserBuffer& other);
  CUserBuffer& operator=(const CUserBuffer& other);
  ~CUserBuffer();

  // Waits for the mutex "UserBuffer" at most ms; 1 when it is now held, else 0.
  int Lock(unsigned long ms);
  int Unlock(unsigned long unused);
  // Null when the shared memory could not be opened.
  BITMAPINFO* GetBmpInfoPtr();
  void SetbUpdate(int update);
  int IsUpdate();
  void* GetBufferPtr();
  unsigned long GetUin();
  // Bytes of pixels this object may write (width x height x 3), 0 without a view.
  size_t GetPixelBytes();

 private:
  void Open(const char* name, size_t bytes);
  void Close();
  void CopyFrom(const CUserBuffer& other);

  HANDLE m_mapping = nullptr;
  unsigned char* m_view = nullptr;
  void* m_pixels = nullptr;
  HANDLE m_mutex = nullptr;
  CRITICAL_SECTION m_section;
  int m_entryCount = 0;  // times the section was entered; for the thread checks of debug builds
  size_t m_pixelBytes = 0;
};
