/*
 * Builds and parses the 24-byte frame header (magic bytes, version 1, option, header size,
 * command, total length, option value, session id and user id, all little-endian) followed by the
 * body. ReadFrame looks at a buffered prefix and returns the number of bytes the frame used, so
 * callers can erase exactly that many.
 */
#include "tests/peers/logicserver/PeerWire.h"

namespace Ombra {
namespace Peers {
namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // The low byte comes first: 0x2001 in 2 bytes is 01 20.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
uint32_t GetLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::vector<uint8_t> BuildFrame(const PeerFrame& frame) {
  std::vector<uint8_t> out;
  out.push_back('O');  // magic 0x4D4F, little-endian: "OM"
  out.push_back('M');
  out.push_back(1);  // version
  out.push_back(frame.option);
  PutLe(out, kPeerHeaderSize, 2);
  PutLe(out, frame.command, 2);
  PutLe(out, static_cast<uint32_t>(kPeerHeaderSize + frame.body.size()), 4);
  PutLe(out, frame.optionValue, 4);
  PutLe(out, frame.sessionId, 4);
  PutLe(out, frame.userId, 4);
  out.insert(out.end(), frame.body.begin(), frame.body.end());
  return out;
}

int ReadFrame(const uint8_t* bytes, size_t length, PeerFrame* out) {
  // Fewer than 24 bytes means the frame is incomplete, not malformed.
  if (length < kPeerHeaderSize) return 0;
  if (bytes[0] != 'O' || bytes[1] != 'M' || bytes[2] != 1 || GetLe(bytes + 4, 2) != kPeerHeaderSize)
    return -1;
  const uint32_t total = GetLe(bytes + 8, 4);
  // A length below the header size or above 16 MiB is malformed, so a bad length never makes the
  // reader wait for bytes that cannot come.
  if (total < kPeerHeaderSize || total > 16 * 1024 * 1024) return -1;
  if (length < total) return 0;
  out->option = bytes[3];
  out->command = static_cast<uint16_t>(GetLe(bytes + 6, 2));
  out->optionValue = GetLe(bytes + 12, 4);
  out->sessionId = GetLe(bytes + 16, 4);
  out->userId = GetLe(bytes + 20, 4);
  out->body.assign(bytes + kPeerHeaderSize, bytes + total);
  return static_cast<int>(total);
}

}  // namespace Peers
}  // namespace Ombra
