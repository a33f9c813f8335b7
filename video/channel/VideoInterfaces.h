// Interfaces between a video channel and its frame source, encoder and decoder. Every call
// runs on the thread that created the channel factory; no object here takes a lock. None of
// them owns what it is handed: events are borrowed for as long as they are registered, and
// buffers passed to an event are valid only during that call.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

class IVideoDataConsumer {
 public:
  // One local frame; header and pixels stay the provider's and change with the next frame.
  virtual void OnVideoData(const BITMAPINFO* header, const void* pixels) = 0;

 protected:
  ~IVideoDataConsumer() = default;
};

class IVideoDataProvider {
 public:
  virtual void AddConsumer(IVideoDataConsumer* consumer) = 0;
  virtual void RemoveConsumer(IVideoDataConsumer* consumer) = 0;
  virtual BITMAPINFO* GetBitmapInfo() = 0;

 protected:
  ~IVideoDataProvider() = default;
};

class IVideoDecoderEvent {
 public:
  // One decoded remote frame; the pixels are valid only during this call.
  virtual void OnDecoded(const BITMAPINFO* header, const void* pixels) = 0;

 protected:
  ~IVideoDecoderEvent() = default;
};

class IVideoEncoderEvent {
 public:
  // One piece (header and data); valid only during this call.
  virtual void OnEncoded(const uint8_t* piece, uint32_t length) = 0;

 protected:
  ~IVideoEncoderEvent() = default;
};

class IVideoDecoder {
 public:
  virtual void AddListener(IVideoDecoderEvent* listener) = 0;
  virtual void RemoveListener(IVideoDecoderEvent* listener) = 0;
  virtual void OnPiece(const uint8_t* piece, uint32_t length) = 0;

 protected:
  ~IVideoDecoder() = default;
};

class IVideoEncoder {
 public:
  virtual void AddListener(IVideoEncoderEvent* listener) = 0;
  virtual void RemoveListener(IVideoEncoderEvent* listener) = 0;
  // Encodes one RGB24 frame and hands its pieces to the listeners before returning.
  virtual bool Encode(const void* pixels, uint32_t length) = 0;

 protected:
  ~IVideoEncoder() = default;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
