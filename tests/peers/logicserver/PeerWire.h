// PeerWire: the logic-server peer's own builder and reader of the connection frame, written
// from the frame layout of hostmodules/network/README.md and not from the client's code.
#pragma once

#include <cstdint>
#include <vector>

namespace Ombra {
namespace Peers {

struct PeerFrame {
  uint16_t command = 0;
  uint8_t option = 0;
  uint32_t optionValue = 0;
  uint32_t sessionId = 0;
  uint32_t userId = 0;
  std::vector<uint8_t> body;
  // An answer of LogicServerPeer::Serve only: ms the peer waits before it sends this frame.
  unsigned delayMs = 0;
  // A frame the peer received only: GetTickCount64 when its thread read the frame's last bytes.
  uint64_t readAtMs = 0;
};

constexpr uint32_t kPeerHeaderSize = 24;

std::vector<uint8_t> BuildFrame(const PeerFrame& frame);
// Reads one frame from the front of bytes; returns bytes used, 0 when incomplete, -1 when malformed.
int ReadFrame(const uint8_t* bytes, size_t length, PeerFrame* out);

}  // namespace Peers
}  // namespace Ombra
