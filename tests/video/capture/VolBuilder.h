// Builds the VOL header of an MPEG-4 Part 2 stream bit by bit from the standard's syntax, with
// its optional fields switched on or off, for peers that announce a picture size of their
// choosing. Independent of the decoders' own VOL reader.
#pragma once

#include <cstdint>
#include <vector>

namespace VolTest {

struct VolFields {
  uint32_t width = 320;
  uint32_t height = 240;
  bool objectLayerIdentifier = false;  // with verid 2
  bool extendedPar = false;
  bool controlParameters = false;
  bool vbvParameters = false;
  uint32_t shape = 0;  // 0 rectangular, 3 grayscale
  uint32_t timeResolution = 25;
  bool fixedRate = false;
  bool cutBeforeHeight = false;  // ends the bytes inside the height field
};

class CBitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (m_used % 8 == 0) m_bytes.push_back(0);
      if ((value >> i) & 1) m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_used % 8));
      ++m_used;
    }
  }
  // MPEG-4 stuffing: a 0 then ones up to the byte boundary.
  void Stuff() {
    Put(0, 1);
    while (m_used % 8 != 0) Put(1, 1);
  }
  std::vector<uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_used = 0;
};

inline std::vector<uint8_t> BuildVol(const VolFields& f) {
  CBitWriter out;
  out.Put(0x00000120, 32);
  out.Put(0, 1);  // random_accessible_vol
  out.Put(1, 8);  // simple object type
  out.Put(f.objectLayerIdentifier ? 1 : 0, 1);
  const uint32_t verid = f.objectLayerIdentifier ? 2 : 1;
  if (f.objectLayerIdentifier) {
    out.Put(verid, 4);
    out.Put(1, 3);  // priority
  }
  out.Put(f.extendedPar ? 15 : 1, 4);
  if (f.extendedPar) out.Put(0x0B0C, 16);
  out.Put(f.controlParameters ? 1 : 0, 1);
  if (f.controlParameters) {
    out.Put(1, 2);  // chroma 4:2:0
    out.Put(1, 1);  // low delay
    out.Put(f.vbvParameters ? 1 : 0, 1);
    if (f.vbvParameters) {
      out.Put(0x1234, 15), out.Put(1, 1), out.Put(0x0567, 15), out.Put(1, 1);  // bit rate
      out.Put(0x0321, 15), out.Put(1, 1), out.Put(5, 3);                       // buffer size
      out.Put(0x07F, 11), out.Put(1, 1), out.Put(0x0ABC, 15), out.Put(1, 1);   // occupancy
    }
  }
  out.Put(f.shape, 2);
  if (f.shape == 3 && verid != 1) out.Put(0, 4);
  out.Put(1, 1);
  out.Put(f.timeResolution, 16);
  out.Put(1, 1);
  out.Put(f.fixedRate ? 1 : 0, 1);
  if (f.fixedRate) {
    int bits = 1;
    while (bits < 16 && (1u << bits) < f.timeResolution) ++bits;
    out.Put(1, bits);
  }
  if (f.shape == 0) {
    out.Put(1, 1);
    out.Put(f.width, 13);
    out.Put(1, 1);
    if (f.cutBeforeHeight) {
      out.Put(f.height >> 8, 5);
      return out.Bytes();
    }
    out.Put(f.height, 13);
    out.Put(1, 1);
  }
  out.Put(0, 1);                   // not interlaced
  out.Put(1, 1);                   // obmc disabled
  out.Put(0, verid == 1 ? 1 : 2);  // no sprite
  out.Put(0, 1);                   // 8 bits
  out.Put(0, 1);                   // H.263 quantisation
  if (verid != 1) out.Put(0, 1);   // no quarter pel
  out.Put(1, 1);                   // complexity estimation disabled
  out.Put(1, 1);                   // resync markers disabled
  out.Put(0, 1);                   // not data partitioned
  if (verid != 1) out.Put(0, 2);   // no newpred, no reduced resolution
  out.Put(0, 1);                   // no scalability
  out.Stuff();
  return out.Bytes();
}

}  // namespace VolTest
