// Packet: one UDP datagram as a byte buffer with a read/write offset, the owning
// socket's id and the remote address (network byte order). Reads and writes are
// big-endian and never pass the end. Reference counted across threads: the release from
// 1 to 0 deletes it; a packet never shared may be deleted by its owner directly.
#pragma once

#include "netruntime/WirecoreApi.h"

class WIRECORE_API Packet {
 public:
  // A zeroed buffer of length bytes (none for 0).
  Packet(int socketId, unsigned length);
  virtual ~Packet();

  // Copies length bytes into a new buffer (the source may lie in this packet's own
  // buffer) and frees the old one; offset 0.
  void setContent(const unsigned char* content, unsigned length);
  // Takes content, allocated with new[], as the buffer; it is freed with the packet.
  // The old buffer is left to the caller (not freed), so a buffer can be lent to the
  // packet and taken back with setContentPtr(0, 0).
  void setContentPtr(unsigned char* content, unsigned length);

  unsigned char* getPacketContent();
  unsigned char* getOriginalContentPtr();
  unsigned char* getPaddingContentPtr();
  unsigned getPacketLen();
  int getSocketID();
  unsigned getCurOffset();
  void setCurOffset(unsigned offset);
  void increaseOffset(unsigned count);

  void setRemoteAddr(unsigned ip, unsigned short port);
  void getRemoteAddr(unsigned& ip, unsigned short& port);

  // 1 when at least count bytes lie between the offset and the end, else 0.
  unsigned short checkBytesLeft(unsigned count);

  void writeUInt8(unsigned char value);
  void writeUInt16(unsigned short value);
  void writeUInt32(unsigned value);
  void writeUInt64(unsigned long long value);
  unsigned char readUInt8();
  unsigned short readUInt16();
  unsigned readUInt32();
  unsigned long long readUInt64();
  void writeByteArray(const unsigned char* bytes, unsigned count);
  bool readByteArray(unsigned char* bytes, unsigned count);

  void AddReference();
  void RemoveReference();

 private:
  Packet(const Packet&);
  Packet& operator=(const Packet&);

  unsigned m_offset;
  unsigned char* m_buffer;
  unsigned m_length;
  int m_socketId;
  unsigned m_remoteIp;
  unsigned short m_remotePort;
  volatile long m_refCount;
};
