// CxvidVideoDecoder: rebuilds a peer's pictures from its pieces (rules in CFrameAssembler)
// and hands each decoded picture to its listeners during OnPiece; the pixels are the codec's
// picture buffer, valid only for that call. Made, initialised and deleted by the channel
// factory, one per channel; used on the factory's thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "utility/ListenerRegistry.h"
#include "video/channel/FrameAssembler.h"
#include "video/channel/VideoInterfaces.h"
#include "video/channel/XvidCodec.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

// Most incomplete frames a decoder keeps: two key-frame intervals of ten frames a second.
constexpr size_t kMaxPendingFrames = 40;

class CxvidVideoDecoder : public IVideoDecoder {
 public:
  CxvidVideoDecoder();
  ~CxvidVideoDecoder() = default;
  CxvidVideoDecoder(const CxvidVideoDecoder&) = delete;
  CxvidVideoDecoder& operator=(const CxvidVideoDecoder&) = delete;

  // xvidCodec::Init in decoder mode; on success the size and the output header are set.
  // 0 or XviD's error.
  int Init(int width, int height, int quantiser, int maxKeyInterval);

  void AddListener(IVideoDecoderEvent* listener) override { m_listeners.Add(listener); }
  void RemoveListener(IVideoDecoderEvent* listener) override { m_listeners.Remove(listener); }
  void OnPiece(const uint8_t* piece, uint32_t length) override;

  const BITMAPINFO& OutputHeader() const { return m_header; }
  const CFrameAssembler* Assembler() const { return m_assembler.get(); }

 private:
  int m_width = 160;
  int m_height = 120;
  BITMAPINFO m_header;  // 44 bytes; zero until Init
  xvidCodec m_codec;
  std::unique_ptr<CFrameAssembler> m_assembler;  // made by Init for the channel's size
  TListenerRegistry<IVideoDecoderEvent> m_listeners;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
