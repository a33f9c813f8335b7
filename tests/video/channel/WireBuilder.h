// Byte builders of the test side for pieces and envelopes, written from the formats and not
// from the channel's writers, so each checks the other.
#pragma once

#include <cstdint>
#include <vector>

// Fields of one piece in wire order. The defaults form a valid 320x240, single-piece, non-key
// frame with 10 data bytes, which tests change one field at a time.
struct TestPiece {
  uint16_t keyFlag = 0;
  uint16_t width = 320;
  uint16_t height = 240;
  uint32_t keyReference = 1;
  uint32_t frameNumber = 1;
  uint32_t pieceCount = 1;
  uint32_t pieceIndex = 0;
  std::vector<uint8_t> data = std::vector<uint8_t>(10, 0xAB);
  // When set, written instead of data.size().
  bool lieAboutLength = false;
  // Used only when lieAboutLength is set, and the data itself is still appended in full.
  uint32_t claimedLength = 0;
};

// Big-endian, high byte first: 0x0140 gives 0x01 then 0x40.
inline void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Three 16-bit fields then five 32-bit fields form the 26-byte header, followed by the data bytes
// unchanged.
inline std::vector<uint8_t> BuildPiece(const TestPiece& piece) {
  std::vector<uint8_t> out;
  PutU16(out, piece.keyFlag);
  PutU16(out, piece.width);
  PutU16(out, piece.height);
  PutU32(out, piece.keyReference);
  PutU32(out, piece.frameNumber);
  PutU32(out, piece.pieceCount);
  PutU32(out, piece.pieceIndex);
  PutU32(out,
         piece.lieAboutLength ? piece.claimedLength : static_cast<uint32_t>(piece.data.size()));
  out.insert(out.end(), piece.data.begin(), piece.data.end());
  return out;
}

// Four 32-bit words, the second always zero, make the 16-byte header. The length is written as
// given, whatever the payload's size.
inline std::vector<uint8_t> BuildEnvelope(uint32_t magic, uint32_t type, uint32_t length,
                                          const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out;
  PutU32(out, magic);
  PutU32(out, 0);
  PutU32(out, type);
  PutU32(out, length);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline std::vector<uint8_t> VideoEnvelope(const std::vector<uint8_t>& payload) {
  // Type 2 with the true payload size gives the well-formed video envelope.
  return BuildEnvelope(0x2D564541, 2, static_cast<uint32_t>(payload.size()), payload);
}
