/*
 * Holds a byte buffer with one cursor shared by reads and writes, plus a datagram's remote address
 * and an interlocked reference count that deletes the packet at zero. The big-endian readers and
 * writers do nothing when too few bytes remain past the cursor. Every read and write goes through
 * checkBytesLeft, so those calls never move the cursor past m_length.
 */
#include "netruntime/Packet.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace {

unsigned char* NewZeroedBuffer(unsigned length) {
  return length ? new (std::nothrow) unsigned char[length]() : nullptr;
}

}  // namespace

Packet::Packet(int socketId, unsigned length)
    : m_offset(0),
      m_buffer(NewZeroedBuffer(length)),
      m_length(0),
      m_socketId(socketId),
      m_remoteIp(0),
      m_remotePort(0),
      m_refCount(0) {
  // m_length stays 0 when length is 0 or the allocation failed, so every read and write then
  // fails.
  if (m_buffer) m_length = length;
}

Packet::~Packet() {
  delete[] m_buffer;
  m_buffer = nullptr;
  m_socketId = -1;
}

Packet::Packet(const Packet&) : Packet(-1, 0) {}

Packet& Packet::operator=(const Packet&) { return *this; }

void Packet::setContent(const unsigned char* content, unsigned length) {
  // Copy before freeing: content may point into the old buffer.
  unsigned char* fresh = content ? NewZeroedBuffer(length) : nullptr;
  if (fresh) memcpy(fresh, content, length);
  delete[] m_buffer;
  m_buffer = fresh;
  m_length = fresh ? length : 0;
  m_offset = 0;
}

void Packet::setContentPtr(unsigned char* content, unsigned length) {
  m_buffer = content;
  // The packet later frees this buffer with delete[], so it must come from new[].
  m_length = content ? length : 0;
  m_offset = 0;
}

unsigned char* Packet::getPacketContent() { return m_buffer; }

unsigned char* Packet::getOriginalContentPtr() { return m_buffer; }

unsigned char* Packet::getPaddingContentPtr() { return m_buffer + m_offset; }

unsigned Packet::getPacketLen() { return m_length; }

int Packet::getSocketID() { return m_socketId; }

unsigned Packet::getCurOffset() { return m_offset; }

void Packet::setCurOffset(unsigned offset) { m_offset = offset; }

void Packet::increaseOffset(unsigned count) { m_offset += count; }

void Packet::setRemoteAddr(unsigned ip, unsigned short port) {
  m_remoteIp = ip;
  m_remotePort = port;
}

void Packet::getRemoteAddr(unsigned& ip, unsigned short& port) {
  ip = m_remoteIp;
  port = m_remotePort;
}

unsigned short Packet::checkBytesLeft(unsigned count) {
  // Guards the subtraction: with length 4 and offset 6, m_length - m_offset would wrap to a huge
  // value. With length 10 and offset 6, 4 bytes fit and 5 do not.
  if (m_offset > m_length) return 0;
  return m_length - m_offset >= count ? 1 : 0;
}

void Packet::writeUInt8(unsigned char value) { writeByteArray(&value, 1); }

void Packet::writeUInt16(unsigned short value) {
  // Most significant byte first: 0x1234 is written as 0x12, 0x34.
  unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value)};
  writeByteArray(bytes, sizeof bytes);
}

void Packet::writeUInt32(unsigned value) {
  unsigned char bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  writeByteArray(bytes, sizeof bytes);
}

void Packet::writeUInt64(unsigned long long value) {
  // All 8 bytes are checked first, so a packet with room for only 4 does not get just the high
  // half.
  if (!checkBytesLeft(8)) return;
  writeUInt32(static_cast<unsigned>(value >> 32));
  writeUInt32(static_cast<unsigned>(value));
}

unsigned char Packet::readUInt8() {
  unsigned char value = 0;
  readByteArray(&value, 1);
  return value;
}

unsigned short Packet::readUInt16() {
  unsigned char bytes[2];
  // On failure 0 is returned, which looks the same as a stored 0 unless checkBytesLeft is asked
  // first.
  if (!readByteArray(bytes, sizeof bytes)) return 0;
  return static_cast<unsigned short>((bytes[0] << 8) | bytes[1]);
}

unsigned Packet::readUInt32() {
  unsigned char bytes[4];
  if (!readByteArray(bytes, sizeof bytes)) return 0;
  return (static_cast<unsigned>(bytes[0]) << 24) | (static_cast<unsigned>(bytes[1]) << 16) |
         (static_cast<unsigned>(bytes[2]) << 8) | bytes[3];
}

unsigned long long Packet::readUInt64() {
  if (!checkBytesLeft(8)) return 0;
  unsigned long long high = readUInt32();
  // high is read in its own statement, so the two halves are read in order.
  return (high << 32) | readUInt32();
}

void Packet::writeByteArray(const unsigned char* bytes, unsigned count) {
  // Without room the write is dropped and the cursor stays put; a count of 0 with null bytes is
  // accepted.
  if (!checkBytesLeft(count) || (count && !bytes)) return;
  if (count) memcpy(m_buffer + m_offset, bytes, count);
  m_offset += count;
}

bool Packet::readByteArray(unsigned char* bytes, unsigned count) {
  if (!checkBytesLeft(count) || (count && !bytes)) return false;
  if (count) memcpy(bytes, m_buffer + m_offset, count);
  m_offset += count;
  return true;
}

void Packet::AddReference() { InterlockedIncrement(&m_refCount); }

void Packet::RemoveReference() {
  // The packet deletes itself at zero, so it must be created with new. The count starts at 0, so a
  // packet freed through here needs an AddReference first.
  if (InterlockedDecrement(&m_refCount) == 0) delete this;
}
