/*
 * Implements a frame source's buffer. The buffer is sized from the frame dimensions and registered
 * with the manager at construction. StoreFrame fills it under the frame lock, and it is emptied
 * under that lock at destruction.
 */
#include "video/capture/VideoDeviceBase.h"

#include <cstring>

#include "video/capture/VideoDeviceMgr.h"

namespace {
constexpr size_t kFrameSpare = 8;
}

size_t CVideoDeviceBase::FrameBufferBytes(int width, int height) {
  // A non-positive side gives only the 8 spare bytes; e.g. 320x240 gives 230408.
  if (width <= 0 || height <= 0) return kFrameSpare;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 + kFrameSpare;
}

CVideoDeviceBase::CVideoDeviceBase(CVideoDeviceMgr* manager, int type, int width, int height)
    : m_manager(manager),
      m_running(false),
      m_type(type),
      m_width(width),
      m_height(height),
      m_frame(FrameBufferBytes(width, height)),
      m_frameLength(0),
      m_newFrame(false) {
  InitializeCriticalSection(&m_frameLock);
  if (m_manager) m_manager->RegisterSource(this);
}

CVideoDeviceBase::~CVideoDeviceBase() {
  // Leaving the list waits for a capture tick that is using this source.
  if (m_manager) m_manager->UnregisterSource(this);
  {
    CFrameGuard guard(*this);
    m_frame.clear();
    m_frameLength = 0;
  }
  DeleteCriticalSection(&m_frameLock);
}

int CVideoDeviceBase::StoreFrame(const void* data, uint32_t length) {
  if (data == nullptr) return 1;
  CFrameGuard guard(*this);
  // A longer frame is cut to the buffer's size, so the recorded length never exceeds the capacity.
  size_t bytes = length < m_frame.size() ? length : m_frame.size();
  std::memcpy(m_frame.data(), data, bytes);
  m_frameLength = static_cast<uint32_t>(bytes);
  m_newFrame = true;
  return 1;
}
