// COutgoingPacket: one request under construction. It reserves the connection's header
// space in front of a body of a fixed length, gives the sender a writer over the body, and
// hands the whole buffer to the connection's Send. A body whose writing failed (a field did
// not fit) is never sent. Lives on the sender's stack for one request; UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "utility/NetworkModule.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Protocol {

class COutgoingPacket {
 public:
  // Asks the connection for its header size and allocates header + body. With a null
  // connection (or no memory) nothing is allocated and every write fails.
  COutgoingPacket(Utility::INetworkConnection* connection, uint32_t bodyLength);
  COutgoingPacket(const COutgoingPacket&) = delete;
  COutgoingPacket& operator=(const COutgoingPacket&) = delete;

  // The writer over the body area (capacity bodyLength).
  Utility::CPacketBuffer& Writer() { return m_writer; }

  // Sends the packet with option values 0, or with the given ones. False without a
  // connection, when the body could not be written whole, or when the connection refuses.
  bool Send(uint16_t command) { return Send(command, 0, 0); }
  bool Send(uint16_t command, uint8_t option, uint32_t optionValue);

 private:
  Utility::INetworkConnection* m_connection;  // not owned
  uint32_t m_headerSize;
  uint32_t m_bodyLength;
  std::unique_ptr<uint8_t[]> m_buffer;  // header space, then the body
  Utility::CPacketBuffer m_writer;
};

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
