// Byte formats of the video channel: the piece (26-byte header and up to 1024 data bytes) that
// the encoder emits and the decoder takes, and the 16-byte envelope that carries one piece
// through the host's transporter. All fields big-endian. Readers take a byte range, check
// every length before reading and touch nothing else; writers fill a caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

// Piece header: key flag u16, width u16, height u16, key-frame reference u32, frame
// number u32, piece count u32, piece index u32, data length u32.
constexpr size_t kPieceHeaderSize = 26;
constexpr size_t kPieceDataSize = 1024;  // most data bytes per piece; also the assembly stride
constexpr size_t kPieceBufferSize = kPieceHeaderSize + kPieceDataSize;

// Key-frame marks at each boundary, kept apart on purpose: XviD reports a key frame with
// its XVID_KEYFRAME bit (2), the piece header carries 1, the assembled frame a bool.
constexpr int kXvidKeyFrameFlag = 2;
constexpr uint16_t kPieceKeyFrame = 1;
constexpr uint16_t kPieceDeltaFrame = 0;

// Envelope header: magic, reserved, type, payload length (u32 each).
constexpr size_t kEnvelopeHeaderSize = 16;
constexpr uint32_t kEnvelopeMagic = 0x2D564541;  // "-VEA"
constexpr uint32_t kEnvelopeTypeVideo = 2;

struct PieceHeader {
  uint16_t keyFlag;  // kPieceKeyFrame or kPieceDeltaFrame
  uint16_t width;
  uint16_t height;
  uint32_t keyReference;  // frame number of the key frame this frame depends on
  uint32_t frameNumber;   // 1 for the first frame encoded
  uint32_t pieceCount;
  uint32_t pieceIndex;
  uint32_t dataLength;
};

// The piece header's flag for XviD's output flags of one frame.
uint16_t PieceKeyFlagFromXvid(int xvidFlags);
// The assembled frame's key mark for a piece header's flag; false for a flag that is
// neither value (ReadPiece refuses those).
bool IsKeyPieceFlag(uint16_t pieceFlag);

// Bytes an encoded frame of this picture size may take (what XviD can write for one frame,
// with margin), and the pieces such a frame needs. The encoder drops larger frames and the
// decoder refuses larger piece counts.
size_t MaxEncodedFrameSize(int width, int height);
uint32_t MaxPieceCount(int width, int height);

// Writes header and data (header.dataLength bytes, 1..1024) into output. Returns the piece
// length, or 0 when the data length is out of range or output is too small.
size_t WritePiece(uint8_t* output, size_t capacity, const PieceHeader& header, const uint8_t* data);
// Reads one piece from bytes. False when the header or the data does not fit in length, the
// data length is 0 or above 1024, the piece count is 0, the index is not below the count,
// or the key flag is neither 0 nor 1. data points into bytes. Bytes behind the data are
// ignored.
bool ReadPiece(const uint8_t* bytes, size_t length, PieceHeader& header, const uint8_t*& data);

struct EnvelopeHeader {
  uint32_t magic;     // kEnvelopeMagic
  uint32_t reserved;  // 0 when written, ignored when read
  uint32_t type;      // kEnvelopeTypeVideo
  uint32_t payloadLength;
};

// Writes an envelope of type around payload (length > 0). Returns the envelope length
// (length + 16), or 0 when payload is empty or output is too small.
size_t WriteEnvelope(uint8_t* output, size_t capacity, uint32_t type, const uint8_t* payload,
                     uint32_t length);
// Reads one envelope. False when the header does not fit, the magic differs, the payload
// length is 0 or negative as a signed value, or fewer payload bytes follow. Any type is
// returned; payload points into bytes; bytes behind the payload are ignored.
bool ReadEnvelope(const uint8_t* bytes, size_t length, EnvelopeHeader& header,
                  const uint8_t*& payload);

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
