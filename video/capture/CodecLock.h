// CCodecLock: an XviD codec for one direction behind the named mutex "MutexLock", so that
// encoding, decoding and user-list changes of every thread and process run one at a time.
// Owned by the device manager (encoder) or a receiver (decoder).
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/capture/NamedMutex.h"
#include "video/capture/XvidCodec.h"

class CCodecLock {
 public:
  CCodecLock() : m_lock(CamrillNames::kUserListMutex), m_mode(-1) {}
  CCodecLock(const CCodecLock&) = delete;
  CCodecLock& operator=(const CCodecLock&) = delete;

  // 1 when the codec is ready in that mode, else 0.
  int Init(int mode, int width, int height) {
    CNamedMutexGuard guard(m_lock);
    m_codec.Close();
    m_mode = mode;
    return m_codec.Init(width, height, mode) == 0 ? 1 : 0;
  }
  void Close() {
    CNamedMutexGuard guard(m_lock);
    m_codec.Close();
  }
  // As CxvidVideoCodec::Encode; 0 unless this is an encoder.
  int Encode(const void* pixels, const uint8_t** encoded, bool* keyFrame) {
    CNamedMutexGuard guard(m_lock);
    return EncodeHeld(pixels, encoded, keyFrame);
  }
  // As CxvidVideoCodec::Decode; 0 unless this is a decoder.
  int Decode(const void* bitstream, size_t length, void* output, size_t outputBytes) {
    CNamedMutexGuard guard(m_lock);
    return DecodeHeld(bitstream, length, output, outputBytes);
  }
  // The same for a caller that holds "MutexLock" already: each wait on a named mutex is a
  // round trip to Wine's server (and a kernel call on Windows), so a frame takes it once.
  int EncodeHeld(const void* pixels, const uint8_t** encoded, bool* keyFrame) {
    return m_mode == CxvidVideoCodec::kEncoder ? m_codec.Encode(pixels, encoded, keyFrame) : 0;
  }
  int DecodeHeld(const void* bitstream, size_t length, void* output, size_t outputBytes) {
    return m_mode == CxvidVideoCodec::kDecoder
               ? m_codec.Decode(bitstream, length, output, outputBytes)
               : 0;
  }

 private:
  CNamedMutex m_lock;
  CxvidVideoCodec m_codec;
  int m_mode;
};
