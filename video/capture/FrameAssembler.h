// CFrameAssembler: puts one remote user's chunks back into frames and says when a frame may
// be decoded. A frame is decoded when the first chunk of the next one arrives, and only
// while every frame since the last key frame came complete and in order; any gap drops the
// stream out of sync until the next key frame. Bytes only, one thread (the receiver's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/capture/ChunkFormat.h"

class CFrameAssembler {
 public:
  CFrameAssembler();

  // Back to the start state: out of sync, no frame.
  void Reset();
  // Takes one parsed chunk. When it completes the previous frame's turn to be decoded,
  // returns true with *encoded and *encodedBytes pointing at that frame's encoded bytes
  // (after its 16-byte header), valid until the next call; the new chunk is stored after the
  // caller has decoded, by TakePending().
  bool OnChunk(const ChunkFormat::Chunk& chunk, const uint8_t** encoded, size_t* encodedBytes);
  // Stores the first chunk held back by an OnChunk that returned true.
  void TakePending();
  // A decoding failure: out of sync until the next key frame.
  void LoseSync() { m_inSync = false; }
  bool InSync() const { return m_inSync; }

  // The buffer holds the largest frame a sender can produce; XviD may read a little past
  // a frame's end, which stays inside it.
  static constexpr size_t kBufferBytes = 921616;

 private:
  void StartFrame(const ChunkFormat::Chunk& chunk);

  std::vector<uint8_t> m_buffer;
  int64_t m_currentFrame;   // -1 before the first frame
  int64_t m_expectedFrame;  // -1 until a key frame
  size_t m_received;
  size_t m_expectedTotal;
  bool m_inSync;
  bool m_hasPending;
  ChunkFormat::Chunk m_pending;
  std::vector<uint8_t> m_pendingData;
};
