/*
 * Rebuilds frames from chunks. A first chunk (index 0) either starts a new frame through
 * StartFrame or, when the stream is in sync, releases the buffered frame for decoding. In that
 * case the new chunk is copied into m_pendingData until TakePending stores it.
 */
#include "video/capture/FrameAssembler.h"

#include <cstring>

using namespace ChunkFormat;

CFrameAssembler::CFrameAssembler() : m_buffer(kBufferBytes) { Reset(); }

void CFrameAssembler::Reset() {
  m_currentFrame = -1;
  m_expectedFrame = -1;
  m_received = 0;
  m_expectedTotal = 0;
  m_inSync = false;
  m_hasPending = false;
}

bool CFrameAssembler::OnChunk(const Chunk& chunk, const uint8_t** encoded, size_t* encodedBytes) {
  m_hasPending = false;
  // A later chunk is copied in at its offset only for the current, in-sync frame whose running
  // count and end both fit the announced total; otherwise sync is lost until a key frame.
  if (chunk.index > 0) {
    size_t end = static_cast<size_t>(chunk.offset) + chunk.length;
    if (static_cast<int64_t>(chunk.frameNumber) == m_currentFrame && m_received > 0 &&
        m_expectedTotal > 0 && m_inSync && m_received + chunk.length <= m_expectedTotal &&
        end <= m_expectedTotal) {
      std::memcpy(m_buffer.data() + chunk.offset, chunk.data, chunk.length);
      m_received += chunk.length;
    } else {
      m_inSync = false;
    }
    return false;
  }

  // Release needs the previous frame complete (received equals a nonzero total), the frame that
  // was expected, and this chunk numbered exactly one higher; e.g. frame 7 whole, then frame 8's
  // first chunk.
  if (m_received != m_expectedTotal || m_received == 0 || m_expectedTotal == 0 ||
      m_currentFrame != m_expectedFrame ||
      static_cast<int64_t>(chunk.frameNumber) != m_currentFrame + 1) {
    m_inSync = false;
  }
  if (m_inSync) {
    // The caller decodes the previous frame now, then stores this chunk.
    *encoded = m_buffer.data() + kFrameHeaderBytes;
    *encodedBytes = m_received - kFrameHeaderBytes;
    m_pending = chunk;
    m_pendingData.assign(chunk.data, chunk.data + chunk.length);
    m_pending.data = m_pendingData.data();
    m_hasPending = true;
    return true;
  }
  StartFrame(chunk);
  return false;
}

void CFrameAssembler::TakePending() {
  if (!m_hasPending) return;
  m_hasPending = false;
  StartFrame(m_pending);
}

void CFrameAssembler::StartFrame(const Chunk& chunk) {
  std::memcpy(m_buffer.data(), chunk.data, chunk.length);
  m_expectedTotal = chunk.frame.totalLength;
  if (chunk.frame.keyFrame) {
    m_inSync = true;
    m_expectedFrame = static_cast<int64_t>(chunk.frameNumber) - 1;
  }
  ++m_expectedFrame;
  m_currentFrame = chunk.frameNumber;
  m_received = chunk.length;
}
