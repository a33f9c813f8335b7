// CxvidVideoCodec: the capture engine's XviD for one direction (mode 0 encoder, 1 decoder) at
// one picture size, BGR 24-bit rows of width x 3 bytes, over the one XviD core (XvidCore.h).
// Owned by a codec lock (CodecLock.h); one thread at a time. XviD itself is initialised once
// per process by CamrillInitXvid, never here. The encoder writes into a scratch buffer of its
// own that holds any frame (XviD does not honour an output limit); the decoder refuses a
// stream whose picture size is not its own before XviD allocates or writes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/capture/XvidCore.h"

class CxvidVideoCodec {
 public:
  enum Mode { kEncoder = 0, kDecoder = 1 };

  CxvidVideoCodec() = default;
  ~CxvidVideoCodec() = default;
  CxvidVideoCodec(const CxvidVideoCodec&) = delete;
  CxvidVideoCodec& operator=(const CxvidVideoCodec&) = delete;

  // 0 on success; -1 when the codec of that mode exists already or the size is refused;
  // else XviD's error code.
  int Init(int width, int height, int mode);
  void Close();

  // Encodes one frame of width x height x 3 bytes. Returns the encoded size (> 0), 0 when
  // XviD produced nothing, negative on error. *encoded points at the scratch buffer, valid
  // until the next call; *keyFrame is set for a key frame.
  int Encode(const void* pixels, const uint8_t** encoded, bool* keyFrame);

  // Decodes a bitstream into output (width x height x 3 bytes). Returns that size when a
  // picture came out, else 0 (also for a stream of another picture size).
  int Decode(const void* bitstream, size_t length, void* output, size_t outputBytes);

  int Width() const { return m_core.Width(); }
  int Height() const { return m_core.Height(); }

 private:
  CXvidCore m_core;
  std::vector<uint8_t> m_scratch;
};
