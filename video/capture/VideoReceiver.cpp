#include "video/capture/VideoReceiver.h"

#include <process.h>

#include <cstdio>

#include "video/capture/ChunkFormat.h"
#include "video/capture/Trace.h"
#include "video/capture/UserBuffer.h"

namespace {

uint64_t SteadyMs() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart / (frequency.QuadPart / 1000));
}

}  // namespace

CVideoReceiver::CVideoReceiver(unsigned long uin, CUserBuffer* buffer, int width, int height,
                               bool traces)
    : m_uin(uin),
      m_buffer(buffer),
      m_codecTurn(CamrillNames::kUserListMutex),
      m_bufferTurn(CamrillNames::kUserBufferMutex),
      m_width(width),
      m_height(height),
      m_traces(traces),
      m_lastDecode(0),
      m_decodedOnce(false),
      m_stopping(false),
      m_waiting(false),
      m_dropped(0),
      m_decoded(0) {
  InitializeCriticalSection(&m_queueLock);
  InitializeConditionVariable(&m_queueChanged);
}

CVideoReceiver::~CVideoReceiver() {
  Stop();
  m_decoder.Close();
  DeleteCriticalSection(&m_queueLock);
}

bool CVideoReceiver::Start() {
  if (m_thread.IsValid()) return true;
  m_assembler.Reset();
  if (!m_decoder.Init(CxvidVideoCodec::kDecoder, m_width, m_height)) return false;
  EnterCriticalSection(&m_queueLock);
  m_stopping = false;
  m_waiting = false;
  LeaveCriticalSection(&m_queueLock);
  m_decodedOnce = false;
  m_thread.Reset(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProcedure, this, 0, nullptr)));
  return m_thread.IsValid();
}

void CVideoReceiver::Stop() {
  if (!m_thread.IsValid()) return;
  EnterCriticalSection(&m_queueLock);
  m_stopping = true;
  m_queue.clear();
  LeaveCriticalSection(&m_queueLock);
  WakeAllConditionVariable(&m_queueChanged);
  // The thread only waits for datagrams or sleeps out the decode spacing: it ends soon.
  WaitForSingleObject(m_thread.Get(), INFINITE);
  m_thread.Close();
  m_assembler.Reset();
}

bool CVideoReceiver::Post(const char* data, int length) {
  if (data == nullptr || length <= 0) return false;
  EnterCriticalSection(&m_queueLock);
  bool accepted = m_thread.IsValid() && !m_stopping;
  bool wake = false;
  if (accepted) {
    std::vector<uint8_t> copy;
    if (m_queue.size() >= kMaxQueued) {
      copy = std::move(m_queue.front());
      m_queue.pop_front();
      ++m_dropped;
    } else if (!m_spare.empty()) {
      copy = std::move(m_spare.back());
      m_spare.pop_back();
    }
    // A recycled buffer keeps its capacity: no allocation per datagram once the stream runs.
    copy.assign(data, data + length);
    m_queue.push_back(std::move(copy));
    // Only a thread that waits is woken (a kernel call on Windows); a busy one finds the
    // datagram when it looks at the queue again.
    wake = m_waiting;
    m_waiting = false;
  }
  LeaveCriticalSection(&m_queueLock);
  if (wake) WakeConditionVariable(&m_queueChanged);
  return accepted;
}

uint32_t CVideoReceiver::DroppedDatagrams() const {
  EnterCriticalSection(&m_queueLock);
  uint32_t dropped = m_dropped;
  LeaveCriticalSection(&m_queueLock);
  return dropped;
}

std::vector<uint64_t> CVideoReceiver::RecentDecodeStarts() const {
  EnterCriticalSection(&m_queueLock);
  std::vector<uint64_t> starts(m_decodeStarts.begin(), m_decodeStarts.end());
  LeaveCriticalSection(&m_queueLock);
  return starts;
}

unsigned __stdcall CVideoReceiver::ThreadProcedure(void* context) {
  static_cast<CVideoReceiver*>(context)->Run();
  return 0;
}

void CVideoReceiver::Run() {
  std::vector<uint8_t> datagram;
  EnterCriticalSection(&m_queueLock);
  for (;;) {
    // The handled datagram's buffer goes back for Post to fill again.
    if (datagram.capacity() > 0 && m_spare.size() < kMaxQueued)
      m_spare.push_back(std::move(datagram));
    datagram.clear();
    while (!m_stopping && m_queue.empty()) {
      // Said under the lock, so a Post after it wakes the thread.
      m_waiting = true;
      SleepConditionVariableCS(&m_queueChanged, &m_queueLock, INFINITE);
    }
    m_waiting = false;
    if (m_stopping) break;
    datagram = std::move(m_queue.front());
    m_queue.pop_front();
    LeaveCriticalSection(&m_queueLock);
    Handle(datagram);
    EnterCriticalSection(&m_queueLock);
  }
  LeaveCriticalSection(&m_queueLock);
}

void CVideoReceiver::Handle(const std::vector<uint8_t>& datagram) {
  ChunkFormat::Chunk chunk;
  if (!ChunkFormat::ParseChunk(datagram.data(), datagram.size(), &chunk)) {
    // A malformed datagram is a gap in the stream like a lost one.
    m_assembler.LoseSync();
    return;
  }
  if (m_traces) {
    // Ptime: ms since the previous datagram of any user.
    static volatile LONG lastDatagram = 0;
    LONG now = static_cast<LONG>(GetTickCount());
    LONG since = now - InterlockedExchange(&lastDatagram, now);
    if (chunk.hasFrameHeader && chunk.frame.keyFrame) {
      CamrillTrace(
          "\n\n.....<><><><><><><><><><><><><><><><>...Ptime = %d uin = %u id= %u subid = %u pos = "
          "%u len = %u total_len = %u\n\n",
          static_cast<int>(since), static_cast<unsigned>(m_uin), chunk.frameNumber, chunk.index,
          static_cast<unsigned>(chunk.offset), static_cast<unsigned>(chunk.length),
          chunk.frame.totalLength);
    } else {
      CamrillTrace(
          "\n\n.....<><><><><><><><><><><><><><><><>...Ptime = %d uin = %u id= %u subid = %u pos = "
          "%u len = %u \n\n",
          static_cast<int>(since), static_cast<unsigned>(m_uin), chunk.frameNumber, chunk.index,
          static_cast<unsigned>(chunk.offset), static_cast<unsigned>(chunk.length));
    }
  }
  const uint8_t* encoded = nullptr;
  size_t bytes = 0;
  if (m_assembler.OnChunk(chunk, &encoded, &bytes)) {
    // Wine's GetTickCount moves in steps of about 16 ms; the spacing uses a finer clock.
    uint64_t since = SteadyMs() - m_lastDecode;
    while (m_decodedOnce && SteadyMs() - m_lastDecode < kDecodeSpacingMs)
      Sleep(static_cast<DWORD>(kDecodeSpacingMs - (SteadyMs() - m_lastDecode)));
    if (m_traces) CamrillTrace("\n\n\n+++++  decode time +++ = %d \n\n", static_cast<int>(since));
    m_lastDecode = SteadyMs();
    m_decodedOnce = true;
    EnterCriticalSection(&m_queueLock);
    m_decodeStarts.push_back(m_lastDecode);
    if (m_decodeStarts.size() > kKeptDecodeStarts) m_decodeStarts.pop_front();
    LeaveCriticalSection(&m_queueLock);
    if (!DecodeInto(encoded, bytes)) m_assembler.LoseSync();
    m_assembler.TakePending();
  }
}

bool CVideoReceiver::DecodeInto(const uint8_t* encoded, size_t bytes) {
  if (bytes == 0 || bytes > ChunkFormat::kMaxEncodedBytes) return true;  // skipped, not failed
  if (m_buffer == nullptr) return false;
  bool decoded = false;
  // "MutexLock" and "UserBuffer" together, in one wait (one round trip to Wine's server
  // instead of two): never one held while waiting for the other, so it fits the order
  // "MutexLock" before "UserBuffer" of every other thread and process.
  CNamedMutexesGuard turn({&m_codecTurn, &m_bufferTurn});
  if (turn.Owns()) {
    void* pixels = m_buffer->GetBufferPtr();
    size_t room = m_buffer->GetPixelBytes();
    if (pixels != nullptr && m_decoder.DecodeHeld(encoded, bytes, pixels, room) > 0) {
      m_buffer->SetbUpdate(1);
      decoded = true;
    }
  }
  if (decoded) InterlockedIncrement(&m_decoded);
  return decoded;
}
