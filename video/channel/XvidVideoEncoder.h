// CxvidVideoEncoder: turns a channel's local RGB24 frames into numbered pieces of at most
// 1024 data bytes, handed to its listeners during Encode. Made, initialised and deleted by the
// channel factory, one per channel; used on the factory's thread. A frame that encodes larger
// than the pieces can carry is dropped, but its number is used, so the peer sees the gap.
#pragma once

#include <cstdint>
#include <vector>

#include "utility/ListenerRegistry.h"
#include "video/channel/VideoInterfaces.h"
#include "video/channel/XvidCodec.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

class CxvidVideoEncoder : public IVideoEncoder {
 public:
  CxvidVideoEncoder() = default;
  ~CxvidVideoEncoder() = default;
  CxvidVideoEncoder(const CxvidVideoEncoder&) = delete;
  CxvidVideoEncoder& operator=(const CxvidVideoEncoder&) = delete;

  // xvidCodec::Init in encoder mode; the size is taken on success. 0 or XviD's error.
  int Init(int width, int height, int quantiser, int maxKeyInterval);

  void AddListener(IVideoEncoderEvent* listener) override { m_listeners.Add(listener); }
  void RemoveListener(IVideoEncoderEvent* listener) override { m_listeners.Remove(listener); }
  // False for null pixels, a length other than width x height x 3, or a failed encoding.
  bool Encode(const void* pixels, uint32_t length) override;

  uint32_t FrameNumber() const { return m_frameNumber; }
  uint32_t LastKeyFrame() const { return m_lastKeyFrame; }

 private:
  // Hands the frame's pieces to the listeners; false when it needs too many pieces.
  bool EmitPieces(const uint8_t* bitstream, size_t size, uint16_t keyFlag);

  int m_width = 160;
  int m_height = 120;
  xvidCodec m_codec;
  uint32_t m_frameNumber = 0;        // frames encoded
  uint32_t m_lastKeyFrame = 0;       // number of the last key frame, 0 before the first
  std::vector<uint8_t> m_bitstream;  // holds any frame XviD can write (MaxEncodedFrameSize)
  TListenerRegistry<IVideoEncoderEvent> m_listeners;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
