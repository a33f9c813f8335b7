/*
 * Builds outgoing packets with the header already written and reads that header back from incoming
 * ones.
 */
#include "netruntime/BinaryPacket.h"

#include <new>

BinaryPacket::BinaryPacket() : m_version(0), m_packetType(0) {}

BinaryPacket::~BinaryPacket() {}

Packet* BinaryPacket::makePacket(int socketId, unsigned short version, unsigned short packetType,
                                 unsigned payloadLength) {
  // Rejects lengths whose sum with the header would wrap; a 10-byte payload gives a 14-byte
  // packet.
  if (payloadLength > ~0u - kHeaderSize) return nullptr;
  unsigned length = payloadLength + kHeaderSize;
  Packet* packet = new (std::nothrow) Packet(socketId, length);
  // A length that differs from the requested one means the buffer could not be had.
  if (packet && packet->getPacketLen() != length) {
    delete packet;
    return nullptr;
  }
  if (packet) {
    packet->writeUInt16(version);
    packet->writeUInt16(packetType);
  }
  return packet;
}

unsigned short BinaryPacket::parserPacket(Packet* packet) {
  if (!packet || !packet->checkBytesLeft(kHeaderSize)) return 0;
  m_version = packet->readUInt16();
  m_packetType = packet->readUInt16();
  return 1;
}

unsigned short BinaryPacket::getVersion() { return m_version; }

unsigned short BinaryPacket::getPacketType() { return m_packetType; }
