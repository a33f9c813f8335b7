#include "video/capture/XvidVol.h"

namespace XvidVol {

namespace {

constexpr uint32_t kExtendedPar = 15;      // aspect_ratio_info with its own width and height
constexpr uint32_t kShapeRectangular = 0;  // video_object_layer_shape
constexpr uint32_t kShapeGrayscale = 3;
constexpr int kVbvParameterBits = 79;  // bit rate, buffer size, occupancy and markers
constexpr int kSizeBits = 13;

// Reads big-endian bit fields; a read past the end fails and keeps failing.
class CBitReader {
 public:
  CBitReader(const uint8_t* data, size_t bytes) : m_data(data), m_bits(bytes * 8) {}

  bool Read(int count, uint32_t* value) {
    if (count > 32 || m_position + static_cast<size_t>(count) > m_bits) return false;
    uint32_t result = 0;
    for (int i = 0; i < count; ++i, ++m_position)
      result = (result << 1) | ((m_data[m_position / 8] >> (7 - m_position % 8)) & 1);
    *value = result;
    return true;
  }
  bool Skip(int count) {
    uint32_t ignored;
    for (; count > 32; count -= 32)
      if (!Read(32, &ignored)) return false;
    return Read(count, &ignored);
  }

 private:
  const uint8_t* m_data;
  size_t m_bits;
  size_t m_position = 0;
};

int BitLength(uint32_t value) {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// The VOL header at vol (its start code first): true when it states width x height.
bool VolStates(const uint8_t* vol, size_t bytes, uint32_t width, uint32_t height) {
  CBitReader in(vol, bytes);
  uint32_t verid = 1;
  uint32_t flag = 0;
  uint32_t value = 0;
  // Start code, random_accessible_vol, video_object_type_indication.
  if (!in.Skip(32 + 1 + 8) || !in.Read(1, &flag)) return false;
  if (flag && (!in.Read(4, &verid) || !in.Skip(3))) return false;  // verid, priority
  if (!in.Read(4, &value)) return false;                           // aspect_ratio_info
  if (value == kExtendedPar && !in.Skip(16)) return false;
  if (!in.Read(1, &flag)) return false;  // vol_control_parameters
  if (flag) {
    if (!in.Skip(2 + 1) || !in.Read(1, &flag)) return false;  // chroma, low_delay, vbv
    if (flag && !in.Skip(kVbvParameterBits)) return false;
  }
  uint32_t shape = 0;
  if (!in.Read(2, &shape)) return false;
  if (shape == kShapeGrayscale && verid != 1 && !in.Skip(4)) return false;
  uint32_t resolution = 0;
  if (!in.Skip(1) || !in.Read(16, &resolution) || !in.Skip(1) || !in.Read(1, &flag)) return false;
  if (flag) {  // fixed_vop_rate: an increment of as many bits as the resolution needs
    int bits = resolution > 0 ? BitLength(resolution - 1) : 1;
    if (!in.Skip(bits > 0 ? bits : 1)) return false;
  }
  // XviD reads a size only for a rectangular shape; any other is no picture of ours.
  if (shape != kShapeRectangular) return false;
  uint32_t volWidth = 0;
  uint32_t volHeight = 0;
  if (!in.Skip(1) || !in.Read(kSizeBits, &volWidth) || !in.Skip(1) ||
      !in.Read(kSizeBits, &volHeight))
    return false;
  return volWidth == width && volHeight == height;
}

}  // namespace

bool AllVolsState(const uint8_t* bitstream, size_t length, int width, int height) {
  if (bitstream == nullptr) return true;
  if (width <= 0 || height <= 0) return false;
  for (size_t at = 0; at + 4 <= length; ++at) {
    if (bitstream[at] != 0 || bitstream[at + 1] != 0 || bitstream[at + 2] != 1) continue;
    if ((bitstream[at + 3] & ~kVolStartCodeMask) != (kVolStartCode & 0xFF)) continue;
    if (!VolStates(bitstream + at, length - at, static_cast<uint32_t>(width),
                   static_cast<uint32_t>(height)))
      return false;
  }
  return true;
}

}  // namespace XvidVol
