// xvidCodec: the channel's XviD for one direction, encoder (mode 0) or decoder (any other
// mode), 24-bit BGR pictures, over the one XviD core (video/capture/XvidCore.h). XviD's
// global set-up runs once per process through the capture engine (CamrillInitXvid), never
// here. Owned by one encoder or decoder of a channel; one thread. The decoder is made for its
// own picture size and refuses a stream whose VOL states another before XviD allocates or
// writes anything, so a peer's stream never sets the picture size.
#pragma once

#include <cstddef>
#include <vector>

#include "video/capture/XvidCore.h"

// Its four operations are virtual, in this order, and nothing else is: the destructor is
// not, as nothing derives from it.
class xvidCodec final {
 public:
  xvidCodec() = default;
  ~xvidCodec() = default;
  xvidCodec(const xvidCodec&) = delete;
  xvidCodec& operator=(const xvidCodec&) = delete;

  // 0 on success; -1 when the codec of that mode exists already; else XviD's error code.
  virtual int Init(int mode, int width, int height, int quantiser, int maxKeyInterval);
  // Destroys the encoder (mode 0) or the decoder; 0.
  virtual int Close();
  // Encodes one picture (null flushes) into output, which must hold what XviD can write for
  // one frame (MaxEncodedFrameSize). Returns the bytes produced (also in outputLength),
  // negative on error, -1 without an encoder; keyFlag gets XviD's key-frame bit (2) or 0.
  virtual int Encode(const void* pixels, int length, void* output, int* outputLength, int* keyFlag);
  // Decodes up to one picture into output (width x height x 3 bytes). 0 with outputLength =
  // width x height x 3 for a picture, 0 with outputLength 0 when none came out, -1 when XviD
  // consumed more than given, refused the stream, or the stream has another picture size.
  virtual int Decode(const void* bitstream, int length, void* output, int* outputLength);

  int Mode() const { return m_mode; }
  // Decoder mode: the picture buffer made by Init (width x height x 3 bytes).
  unsigned char* Picture() { return m_picture.data(); }
  size_t PictureSize() const { return m_picture.size(); }

 private:
  int m_mode = 0;
  int m_quantiser = 8;
  int m_maxKeyInterval = 20;
  double m_frameRate = 10.0;
  CXvidCore m_core;
  std::vector<unsigned char> m_picture;  // decoder mode: width x height x 3
};
