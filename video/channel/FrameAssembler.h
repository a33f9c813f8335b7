// CFrameAssembler: the decoder's rules for a peer's pieces, apart from XviD. It collects the
// pieces of each frame, assembles a frame once all its pieces are in, and says whether that
// frame may be decoded: a key frame always, a delta frame only when it follows the last frame
// decoded and depends on the last key frame, so a lost piece or frame waits for the next key
// frame instead of predicting from the wrong picture. A peer that starts its numbers again
// (a key frame at or below the counters) is followed. Owned by one decoder; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "video/channel/VideoWire.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

// A copy of one piece's data.
struct CPiece {
  std::vector<uint8_t> data;
};

// What has arrived of one frame.
struct CFrame {
  uint32_t keyReference = 0;
  bool key = false;  // the piece header's kPieceKeyFrame
  uint16_t width = 0;
  uint16_t height = 0;  // as sent; kept, not used
  uint32_t pieceCount = 0;
  uint64_t arrival = 0;  // order of creation, for the bound on waiting frames
  bool restart = false;  // a key frame at or below the counters: the peer started again
  std::map<uint32_t, std::shared_ptr<CPiece>> pieces;
};

class CFrameAssembler {
 public:
  enum class Outcome {
    kDropped,  // malformed, stale, surplus or duplicate piece
    kHeld,     // kept; its frame still misses pieces
    kSkipped,  // completed a frame that cannot be decoded; the frame is gone
    kDecode,   // completed a frame to decode now: Bitstream() and BitstreamLength()
  };

  // maxPieceCount: the most pieces a frame of the channel's size can need; maxFrames: the
  // most incomplete frames kept (the one that arrived first goes when another comes).
  CFrameAssembler(uint32_t maxPieceCount, size_t maxFrames);
  CFrameAssembler(const CFrameAssembler&) = delete;
  CFrameAssembler& operator=(const CFrameAssembler&) = delete;

  // Takes one piece read by ReadPiece.
  Outcome Add(const PieceHeader& header, const uint8_t* data);
  // The frame of the last kDecode did not decode: delta frames wait for the next key frame.
  void OnDecodeFailed() { m_waitForKey = true; }

  // The last kDecode's bitstream, valid until the next Add.
  const uint8_t* Bitstream() const { return m_bitstream.data(); }
  size_t BitstreamLength() const { return m_bitstreamLength; }
  uint32_t LastDecoded() const { return m_lastDecoded; }
  uint32_t LastKeyFrame() const { return m_lastKey; }
  size_t PendingFrames() const { return m_frames.size(); }

 private:
  using FrameMap = std::map<int32_t, std::shared_ptr<CFrame>>;

  FrameMap::iterator FindOrAdd(const PieceHeader& header, bool restart);
  void Assemble(const CFrame& frame);
  // Decides on a complete frame; the caller erases it.
  Outcome Complete(uint32_t frameNumber, const CFrame& frame);

  const uint32_t m_maxPieceCount;
  const size_t m_maxFrames;
  FrameMap m_frames;
  uint64_t m_arrivals = 0;
  uint32_t m_lastDecoded = 0;
  uint32_t m_lastKey = 0;
  bool m_waitForKey = false;
  std::vector<uint8_t> m_bitstream;  // (piece count + 1) x 1024 of the last assembly
  size_t m_bitstreamLength = 0;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
