/*
 * Creates or opens the named shared-memory block, maps it for writing and acts as the frame
 * reader. The constructor clears the length word and records this process id. SetFormat picks the
 * wanted format. ReadFrame either writes that format into the header when the writer's differs, or
 * copies a waiting frame out and clears the length word to hand the slot back. ReadShareMemHeader
 * decodes the header fields from raw bytes.
 */
#include "video/capture/VideoShareMem.h"

#include <cstring>

#include "video/capture/NamedMutex.h"

using namespace ShareMemLayout;

bool ReadShareMemHeader(const uint8_t* header, size_t bytes, ShareMemFrame* out) {
  // A null pointer or a range shorter than the header leaves out untouched.
  if (header == nullptr || bytes < kDataOffset) return false;
  out->length = GetField(header, kLengthOffset);
  out->width = GetField(header, kWidthOffset);
  out->height = GetField(header, kHeightOffset);
  out->bytesPerPixel = GetField(header, kBytesPerPixelOffset);
  out->sequence = GetField(header, kSequenceOffset);
  return true;
}

CVideoShareMem::CVideoShareMem() {
  m_mapping.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     static_cast<DWORD>(kBytes), CamrillNames::kShareMemory));
  if (!m_mapping.IsValid()) return;
  void* view = MapViewOfFile(m_mapping.Get(), FILE_MAP_WRITE, 0, 0, 0);
  MEMORY_BASIC_INFORMATION info = {};
  // A mapping of that name made smaller by another program is not used.
  if (view != nullptr &&
      (VirtualQuery(view, &info, sizeof(info)) == 0 || info.RegionSize < kBytes)) {
    UnmapViewOfFile(view);
    view = nullptr;
  }
  if (view == nullptr) {
    m_mapping.Close();
    return;
  }
  m_view = static_cast<uint8_t*>(view);
  // A zero length means no frame waits, so anything left in the block before this reader opened it
  // is not taken.
  PutField(m_view, kLengthOffset, 0);
  PutField(m_view, kReaderProcessOffset, GetCurrentProcessId());
}

CVideoShareMem::~CVideoShareMem() {
  if (m_view) UnmapViewOfFile(m_view);
}

void CVideoShareMem::SetFormat(int width, int height, int bytesPerPixel) {
  m_width = width;
  m_height = height;
  m_bytesPerPixel = bytesPerPixel;
}

int CVideoShareMem::ReadFrame(void* destination, size_t capacity, uint32_t* length, int* width,
                              int* height) {
  if (m_view == nullptr) return 0;
  ShareMemFrame frame;
  // The view spans kBytes, more than kDataOffset, so this read does not fail.
  ReadShareMemHeader(m_view, kBytes, &frame);
  if (frame.width != static_cast<uint32_t>(m_width) ||
      frame.height != static_cast<uint32_t>(m_height) ||
      frame.bytesPerPixel != static_cast<uint32_t>(m_bytesPerPixel)) {
    PutField(m_view, kWidthOffset, static_cast<uint32_t>(m_width));
    PutField(m_view, kHeightOffset, static_cast<uint32_t>(m_height));
    PutField(m_view, kBytesPerPixelOffset, static_cast<uint32_t>(m_bytesPerPixel));
    // Only the format is announced this call; the length word is left alone, so a waiting frame of
    // the old format stays in place.
    return 0;
  }
  // Length zero means nothing waits; a zero sequence or a length over kMaxData is refused without
  // clearing the slot.
  if (frame.length == 0 || frame.length > kMaxData || frame.sequence == 0) return 0;
  // The writer's length is capped to what the destination holds before anything is copied.
  size_t bytes = frame.length < capacity ? frame.length : capacity;
  if (destination != nullptr) std::memcpy(destination, m_view + kDataOffset, bytes);
  *length = static_cast<uint32_t>(bytes);
  *width = m_width;
  *height = m_height;
  PutField(m_view, kLengthOffset, 0);
  return 1;
}
