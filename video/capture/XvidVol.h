// The picture size that an MPEG-4 Part 2 bitstream announces in its VOL headers, read the way
// XviD reads them, so a decoder can refuse a bitstream of another size before XviD sees it
// (XviD resizes its buffers to whatever a VOL says, up to 8191 x 8191). Bytes only: no XviD,
// no window, thread or file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace XvidVol {

// Start code of a video object layer: 00 00 01 20 to 00 00 01 2F.
constexpr uint32_t kVolStartCode = 0x120;
constexpr uint32_t kVolStartCodeMask = 0xF;

// True when every VOL header of the bitstream (a start code at any byte, as XviD may find it
// there) states a rectangular picture of width x height. A VOL of another size or shape, or
// one cut short before its size, gives false; a bitstream without a VOL gives true.
bool AllVolsState(const uint8_t* bitstream, size_t length, int width, int height);

}  // namespace XvidVol
