// CVideoReceiver: one remote user's receive path. ReciveData (any thread) queues a copy of
// each datagram and wakes the receiver's thread only when it waits; that thread parses it,
// reassembles frames and decodes each into the user's frame buffer, at least
// kDecodeSpacingMs apart. The queue is bounded: when full, the oldest datagram is dropped and
// counted. Owned by the device manager; Stop joins the thread, after which the frame buffer
// (borrowed) may be freed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "utility/ScopedHandle.h"
#include "video/capture/CodecLock.h"
#include "video/capture/FrameAssembler.h"

class CUserBuffer;

class CVideoReceiver {
 public:
  static constexpr DWORD kDecodeSpacingMs = 70;
  // Datagrams waiting at most: about ten frames of the largest size.
  static constexpr size_t kMaxQueued = 512;

  // traces: write debugger traces (the VideoIsLog setting).
  CVideoReceiver(unsigned long uin, CUserBuffer* buffer, int width, int height, bool traces);
  ~CVideoReceiver();
  CVideoReceiver(const CVideoReceiver&) = delete;
  CVideoReceiver& operator=(const CVideoReceiver&) = delete;

  bool Start();
  void Stop();
  bool IsRunning() const { return m_thread.IsValid(); }
  // Queues a copy; false when the receiver is not running or the length is not positive.
  bool Post(const char* data, int length);

  unsigned long Uin() const { return m_uin; }
  // Counters for tests and traces.
  uint32_t DroppedDatagrams() const;
  // Milliseconds (a steady clock) at the start of the last decodes (at most
  // kKeptDecodeStarts), oldest first.
  std::vector<uint64_t> RecentDecodeStarts() const;
  uint32_t DecodedFrames() const {
    return static_cast<uint32_t>(InterlockedCompareExchange(&m_decoded, 0, 0));
  }

 private:
  static unsigned __stdcall ThreadProcedure(void* context);
  void Run();
  void Handle(const std::vector<uint8_t>& datagram);
  bool DecodeInto(const uint8_t* encoded, size_t bytes);

  const unsigned long m_uin;
  CUserBuffer* const m_buffer;
  CNamedMutex m_codecTurn;   // "MutexLock", taken around a decode and its buffer write
  CNamedMutex m_bufferTurn;  // "UserBuffer", taken with it
  const int m_width;
  const int m_height;
  const bool m_traces;
  CCodecLock m_decoder;
  CFrameAssembler m_assembler;  // receiver thread only
  uint64_t m_lastDecode;        // receiver thread only; SteadyMs() of the last decode
  bool m_decodedOnce;

  Ombra::Client::Utility::CScopedHandle m_thread;
  mutable CRITICAL_SECTION m_queueLock;
  // Protected by m_queueLock.
  // Datagrams for a waiting thread, or stop. A condition variable rather than an event: its
  // wake and wait stay in the process (no round trip to Wine's server, which an event's
  // SetEvent and wait each cost).
  CONDITION_VARIABLE m_queueChanged;
  std::deque<std::vector<uint8_t>> m_queue;
  std::vector<std::vector<uint8_t>> m_spare;  // handled datagrams' buffers, for reuse
  bool m_stopping;
  bool m_waiting;  // the thread found the queue empty and waits for m_queueChanged
  uint32_t m_dropped;
  static constexpr size_t kKeptDecodeStarts = 16;
  std::deque<uint64_t> m_decodeStarts;
  mutable volatile LONG m_decoded;
};
