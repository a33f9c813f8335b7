// CVideoDeviceBase: a frame source of the engine (1 camera, 2 shared-memory "media player").
// It holds the last frame in a buffer guarded by its frame lock, which the source's own
// thread fills and the capture tick empties. The buffer is this process's memory, so the lock
// is an in-process one: taking it costs no round trip to Wine's server (a named mutex did,
// twice per stored frame and twice per tick). A source registers itself in
// the device manager's source list when made and leaves it when destroyed; the owner stops
// it (Stop) before destroying it, so no thread of the source still writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

#include "video/capture/LockOrder.h"

class CVideoDeviceMgr;

class CVideoDeviceBase {
 public:
  enum Type { kNone = 0, kCamera = 1, kMediaPlayer = 2 };

  CVideoDeviceBase(CVideoDeviceMgr* manager, int type, int width, int height);
  virtual ~CVideoDeviceBase();
  CVideoDeviceBase(const CVideoDeviceBase&) = delete;
  CVideoDeviceBase& operator=(const CVideoDeviceBase&) = delete;

  // 1 started, 0 failed.
  virtual int Start() = 0;
  virtual int Stop() = 0;

  // Holds a source's frame lock for one scope (reentrant).
  class CFrameGuard {
   public:
    explicit CFrameGuard(CVideoDeviceBase& source,
                         CamrillLockOrder::CLockPlace place = CAMRILL_LOCK_CALLER)
        : m_lock(source.m_frameLock) {
      CamrillLockOrder::Acquire(CamrillLockOrder::kFrame, place);
      EnterCriticalSection(&m_lock);
    }
    ~CFrameGuard() {
      LeaveCriticalSection(&m_lock);
      CamrillLockOrder::Release(CamrillLockOrder::kFrame);
    }
    CFrameGuard(const CFrameGuard&) = delete;
    CFrameGuard& operator=(const CFrameGuard&) = delete;

   private:
    CRITICAL_SECTION& m_lock;
  };

  // Under the frame lock: keeps a copy of the frame, at most the buffer's size, and marks
  // it new. Returns 1.
  int StoreFrame(const void* data, uint32_t length);

  int Type() const { return m_type; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsRunning() const { return m_running; }

  // Guarded by the frame lock.
  uint8_t* FrameBuffer() { return m_frame.data(); }
  size_t FrameCapacity() const { return m_frame.size(); }
  uint32_t FrameLength() const { return m_frameLength; }
  void SetFrameLength(uint32_t length) { m_frameLength = length; }
  bool HasNewFrame() const { return m_newFrame; }
  void SetNewFrame(bool value) { m_newFrame = value; }

  // Bytes of the frame buffer: the picture plus a spare of 8.
  static size_t FrameBufferBytes(int width, int height);

 protected:
  CVideoDeviceMgr* const m_manager;
  bool m_running;

 private:
  CRITICAL_SECTION m_frameLock;
  const int m_type;
  const int m_width;
  const int m_height;
  std::vector<uint8_t> m_frame;
  uint32_t m_frameLength;
  std::atomic<bool> m_newFrame;  // written under the frame lock; a tick looks without it
};
