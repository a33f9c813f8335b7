// Bare XviD with the capture engine's settings (XvidSettings.h fills XviD's structures for
// both) and none of its other code: the reference the bridge test and the capture benchmark
// hold the engine against. One thread.
#pragma once

#include <xvid.h>

#include <cstdint>
#include <vector>

#include "video/capture/XvidSettings.h"

namespace CaptureTest {

class CRawXvidEncoder {
 public:
  CRawXvidEncoder(int width, int height)
      : m_width(width), m_out(static_cast<size_t>(width) * height * 6) {
    xvid_plugin_single_t single;
    xvid_enc_plugin_t plugin;
    xvid_enc_create_t create;
    XvidSettings::FillEncoderCreate(width, height, &single, &plugin, &create);
    m_created = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    m_handle = create.handle;
  }
  ~CRawXvidEncoder() {
    if (m_handle) xvid_encore(m_handle, XVID_ENC_DESTROY, nullptr, nullptr);
  }
  CRawXvidEncoder(const CRawXvidEncoder&) = delete;
  CRawXvidEncoder& operator=(const CRawXvidEncoder&) = delete;

  int Created() const { return m_created; }
  // The encoded size (bytes at Output()), negative on error.
  int Encode(const uint8_t* pixels, bool* keyFrame = nullptr) {
    xvid_enc_frame_t frame;
    XvidSettings::FillEncodeFrame(pixels, m_width, m_out.data(), &frame);
    xvid_enc_stats_t stats = {};
    stats.version = XVID_VERSION;
    int size = xvid_encore(m_handle, XVID_ENC_ENCODE, &frame, &stats);
    if (keyFrame) *keyFrame = (frame.out_flags & XVID_KEYFRAME) != 0;
    return size;
  }
  const uint8_t* Output() const { return m_out.data(); }

 private:
  int m_width;
  std::vector<uint8_t> m_out;
  void* m_handle = nullptr;
  int m_created = -1;
};

class CRawXvidDecoder {
 public:
  explicit CRawXvidDecoder(int width) : m_width(width) {
    xvid_dec_create_t create = {};
    create.version = XVID_VERSION;
    m_created = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    m_handle = create.handle;
  }
  ~CRawXvidDecoder() {
    if (m_handle) xvid_decore(m_handle, XVID_DEC_DESTROY, nullptr, nullptr);
  }
  CRawXvidDecoder(const CRawXvidDecoder&) = delete;
  CRawXvidDecoder& operator=(const CRawXvidDecoder&) = delete;

  int Created() const { return m_created; }
  // True when a picture came out into output (rows of width x 3 bytes).
  bool Decode(const uint8_t* bitstream, int length, uint8_t* output) {
    int used = 0;
    while (used < length) {
      xvid_dec_frame_t frame;
      XvidSettings::FillDecodeFrame(bitstream + used, length - used, output, m_width, XVID_CSP_BGR,
                                    &frame);
      xvid_dec_stats_t stats = {};
      stats.version = XVID_VERSION;
      int consumed = xvid_decore(m_handle, XVID_DEC_DECODE, &frame, &stats);
      if (consumed <= 0) return false;
      used += consumed;
      if (stats.type > 0) return true;
    }
    return false;
  }

 private:
  int m_width;
  void* m_handle = nullptr;
  int m_created = -1;
};

}  // namespace CaptureTest
