#include "video/channel/FrameAssembler.h"

#include <cstring>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

CFrameAssembler::CFrameAssembler(uint32_t maxPieceCount, size_t maxFrames)
    : m_maxPieceCount(maxPieceCount), m_maxFrames(maxFrames == 0 ? 1 : maxFrames) {}

CFrameAssembler::Outcome CFrameAssembler::Add(const PieceHeader& header, const uint8_t* data) {
  if (data == nullptr || header.dataLength == 0 || header.dataLength > kPieceDataSize ||
      header.pieceCount == 0 || header.pieceCount > m_maxPieceCount ||
      header.pieceIndex >= header.pieceCount) {
    return Outcome::kDropped;
  }
  const uint32_t number = header.frameNumber;
  const bool stale = number <= m_lastDecoded || number <= m_lastKey;
  const bool keyPiece = IsKeyPieceFlag(header.keyFlag) && header.keyReference == number;
  // Stale pieces are dropped, except those of a key frame: a peer that restarted its
  // numbers sends them, and its new stream starts there.
  if (stale && !keyPiece) return Outcome::kDropped;

  const auto entry = FindOrAdd(header, stale);
  CFrame& frame = *entry->second;
  // The frame's own count bounds every index, whatever later pieces claim.
  if (frame.pieces.size() >= frame.pieceCount || header.pieceIndex >= frame.pieceCount ||
      frame.pieces.count(header.pieceIndex) != 0) {
    return Outcome::kDropped;
  }
  auto piece = std::make_shared<CPiece>();
  piece->data.assign(data, data + header.dataLength);
  frame.pieces.emplace(header.pieceIndex, std::move(piece));
  if (frame.pieces.size() < frame.pieceCount) return Outcome::kHeld;

  // Distinct indexes below the count, as many as the count: all of 0..count-1 are in.
  const std::shared_ptr<CFrame> complete = entry->second;
  m_frames.erase(entry);
  return Complete(number, *complete);
}

CFrameAssembler::FrameMap::iterator CFrameAssembler::FindOrAdd(const PieceHeader& header,
                                                               bool restart) {
  const int32_t key = static_cast<int32_t>(header.frameNumber);
  auto found = m_frames.find(key);
  if (found != m_frames.end()) return found;
  if (m_frames.size() >= m_maxFrames) {
    auto oldest = m_frames.begin();
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
      if (it->second->arrival < oldest->second->arrival) oldest = it;
    }
    m_frames.erase(oldest);
  }
  auto frame = std::make_shared<CFrame>();
  frame->keyReference = header.keyReference;
  frame->key = IsKeyPieceFlag(header.keyFlag);
  frame->width = header.width;
  frame->height = header.height;
  frame->pieceCount = header.pieceCount;
  frame->arrival = ++m_arrivals;
  frame->restart = restart;
  return m_frames.emplace(key, std::move(frame)).first;
}

void CFrameAssembler::Assemble(const CFrame& frame) {
  const size_t size = (static_cast<size_t>(frame.pieceCount) + 1) * kPieceDataSize;
  if (m_bitstream.size() < size) m_bitstream.resize(size);
  size_t length = 0;
  for (uint32_t index = 0; index < frame.pieceCount; ++index) {
    const CPiece& piece = *frame.pieces.at(index);
    std::memcpy(m_bitstream.data() + static_cast<size_t>(index) * kPieceDataSize, piece.data.data(),
                piece.data.size());
    length += piece.data.size();
  }
  // XviD may read a little past the end of the stream; it reads zeros.
  std::memset(m_bitstream.data() + length, 0, m_bitstream.size() - length);
  m_bitstreamLength = length;
}

CFrameAssembler::Outcome CFrameAssembler::Complete(uint32_t frameNumber, const CFrame& frame) {
  if (frame.key) {
    if (frame.restart) {
      // Everything held belongs to the peer's earlier stream.
      m_frames.clear();
      m_lastDecoded = 0;
    }
    m_lastKey = frameNumber;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
      it = static_cast<int32_t>(it->second->keyReference) < static_cast<int32_t>(frameNumber)
               ? m_frames.erase(it)
               : std::next(it);
    }
    if (frame.keyReference != frameNumber) return Outcome::kSkipped;
    m_waitForKey = false;
  } else if (m_waitForKey || frame.keyReference != m_lastKey || frameNumber != m_lastDecoded + 1) {
    return Outcome::kSkipped;
  }
  m_lastDecoded = frameNumber;
  Assemble(frame);
  return Outcome::kDecode;
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
