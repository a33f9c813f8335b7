#include "room/protocol/OutgoingPacket.h"

#include <new>

namespace Ombra {
namespace Client {
namespace Protocol {

namespace {

uint8_t* AllocatePacket(uint32_t headerSize, uint32_t bodyLength) {
  const uint64_t total = static_cast<uint64_t>(headerSize) + bodyLength;
  if (total == 0 || total > UINT32_MAX) return nullptr;
  return new (std::nothrow) uint8_t[static_cast<size_t>(total)]();
}

}  // namespace

COutgoingPacket::COutgoingPacket(Utility::INetworkConnection* connection, uint32_t bodyLength)
    : m_connection(connection),
      m_headerSize(connection != nullptr ? connection->GetHeaderSize() : 0),
      m_bodyLength(bodyLength),
      m_buffer(connection != nullptr ? AllocatePacket(m_headerSize, bodyLength) : nullptr),
      m_writer(m_buffer ? m_buffer.get() + m_headerSize : nullptr, m_buffer ? bodyLength : 0) {}

bool COutgoingPacket::Send(uint16_t command, uint8_t option, uint32_t optionValue) {
  if (m_connection == nullptr || !m_buffer) return false;
  // A field that did not fit left the writer in its error state: the body is not what the
  // sender meant, so it is not sent at all.
  if (!m_writer.IsOk()) return false;
  return m_connection->Send(command, m_buffer.get(), m_bodyLength, option, optionValue,
                            m_headerSize);
}

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
