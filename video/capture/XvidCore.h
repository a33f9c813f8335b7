// CXvidCore: one XviD encoder or decoder at one picture size, 24-bit BGR rows of width x 3
// bytes: the XviD calls behind the capture engine's codec (CxvidVideoCodec) and the channel's
// (xvidCodec). XviD's global set-up (CamrillInitXvid) is the wrapper's to run first. Owned by
// one wrapper; one thread at a time; destroys its XviD handles with itself.
// A decoder is made for the picture size it serves and is never handed a bitstream whose VOL
// header states another, so a peer cannot make XviD allocate for a picture of its choosing;
// pictures come out only after a VOL has been seen. A decoder that XviD reports out of memory
// is left behind (destroying it crashes inside XviD) and made again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/capture/XvidSettings.h"

// XviD's three entries; tests put their own in place of the library's.
struct XvidEntries {
  int (*global)(void* handle, int operation, void* parameter1, void* parameter2);
  int (*encore)(void* handle, int operation, void* parameter1, void* parameter2);
  int (*decore)(void* handle, int operation, void* parameter1, void* parameter2);
};
const XvidEntries& LibraryXvidEntries();

class CXvidCore {
 public:
  enum class Decoded { kPicture, kNoPicture, kFailed };

  explicit CXvidCore(const XvidEntries& xvid = LibraryXvidEntries()) : m_xvid(xvid) {}
  ~CXvidCore();
  CXvidCore(const CXvidCore&) = delete;
  CXvidCore& operator=(const CXvidCore&) = delete;

  // 0, or XviD's error (negative). The picture size must be positive.
  int CreateEncoder(int width, int height, const XvidSettings::EncoderSettings& settings);
  int CreateDecoder(int width, int height);
  void DestroyEncoder();
  void DestroyDecoder();
  bool HasEncoder() const { return m_encoder != nullptr; }
  bool HasDecoder() const { return m_decoder != nullptr; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  size_t PictureBytes() const {
    return static_cast<size_t>(m_width) * m_height * XvidSettings::kBytesPerPixel;
  }

  // Encodes one picture (null flushes) into bitstream, which must hold what XviD can write
  // for one frame. XviD's result: the bytes produced, negative on error; *xvidFlags gets
  // XviD's output flags (XVID_KEYFRAME for a key frame).
  int Encode(const void* pixels, void* bitstream, int* xvidFlags);
  // Decodes up to one picture into output (PictureBytes()). kFailed for a bitstream of
  // another picture size, an error of XviD or more bytes consumed than given.
  Decoded Decode(const uint8_t* bitstream, size_t length, void* output);

 private:
  int MakeDecoder();

  const XvidEntries& m_xvid;
  int m_width = 0;
  int m_height = 0;
  XvidSettings::EncoderSettings m_settings = XvidSettings::kCaptureEncoder;
  void* m_encoder = nullptr;
  void* m_decoder = nullptr;
  bool m_decoderWanted = false;  // a decoder was made and not destroyed since
  bool m_volSeen = false;        // a VOL of our size came since the decoder was made
};
