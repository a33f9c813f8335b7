// BinaryPacket: writes and parses the four-byte header that begins every datagram of
// the runtime's users: version and packet type, big-endian, then the payload up to the
// end of the datagram. A parser object keeps the values of its last successful parse.
#pragma once

#include "netruntime/Packet.h"
#include "netruntime/WirecoreApi.h"

class WIRECORE_API BinaryPacket {
 public:
  enum : unsigned { kHeaderSize = 4 };

  BinaryPacket();
  virtual ~BinaryPacket();

  // A new packet (count 0) of payloadLength + 4 bytes, header written, offset 4;
  // null when the buffer cannot be had.
  static Packet* makePacket(int socketId, unsigned short version, unsigned short packetType,
                            unsigned payloadLength);

  // Reads the header at the packet's offset: 1 and offset + 4, or 0 and nothing read.
  virtual unsigned short parserPacket(Packet* packet);

  unsigned short getVersion();
  unsigned short getPacketType();

 private:
  unsigned short m_version;
  unsigned short m_packetType;
};
