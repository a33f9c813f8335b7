// CPacketReader: a cursor over caller-provided bytes that reads big-endian integers, raw
// bytes and packet strings, with a sticky error flag instead of exceptions. It has no way to
// write: decoders of received bodies take a CPacketReader&, so a write in one does not
// compile. CPacketBuffer is the same cursor over writable memory and adds the writers.
// Neither owns the memory; each owns only the texts that ReadString returns, freed with it
// or by FreeOwnedStrings. One thread per cursor; not copied.
//
// Packet string: u16 big-endian length (0 for a null or empty text, else UTF-8 bytes + 1),
// the UTF-8 bytes, a 0 byte. Writers take at most kMaxPacketStringBytes UTF-8 bytes;
// readers take the length as signed 16-bit, so a length of 0x8000 or more reads as no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace Ombra {
namespace Client {
namespace Utility {

// Longest UTF-8 text of a packet string (its length field is then 0xFFFF).
const int kMaxPacketStringBytes = 0xFFFE;
// Size of a packet string's length field.
const int kPacketStringLengthSize = 2;

class CPacketReader {
 public:
  // An empty reader: no memory; every read fails.
  CPacketReader();
  CPacketReader(const void* memory, size_t size);
  ~CPacketReader();

  CPacketReader(const CPacketReader&) = delete;
  CPacketReader& operator=(const CPacketReader&) = delete;

  // Big-endian; false (and the error flag) when fewer bytes than the width remain.
  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);

  // Raw bytes; returns length, or 0 (and the error flag) for a null pointer, a length of 0
  // or too few bytes left.
  size_t ReadBytes(size_t length, void* destination);
  // Moves the cursor length bytes on (0: nothing); false (and the error flag, the cursor
  // unmoved) when fewer bytes are left.
  bool Skip(size_t length);

  // Reads a packet string into a text owned by this reader; null for no text (length 0 or
  // negative, ok unchanged) or on error (ok cleared).
  const wchar_t* ReadString();
  // Reads a packet string into destination (size in characters; a text that does not fit is
  // stored empty). Returns the bytes consumed, or 0 on error. A length of 0 or negative
  // returns 2 and leaves destination unchanged.
  int ReadStringTo(wchar_t* destination, int size);

  // The cursor, or null when there is no memory or the cursor lies outside it.
  const uint8_t* GetCursor() const;
  // Bytes between the start of the memory and the cursor (written or read so far).
  size_t GetPosition() const { return m_position; }
  size_t GetRemaining() const { return m_size - m_position; }
  size_t GetSize() const { return m_size; }

  // The sticky ok flag; traces "2" to the debugger output whenever it is false.
  bool IsOk() const;
  // Clears ok; traces "2" when the cursor was in error already.
  void SetError();
  void FreeOwnedStrings();

 protected:
  bool HasRoom(size_t length) const { return m_begin != nullptr && length <= GetRemaining(); }
  // Moves the cursor on over bytes a writer has just filled (HasRoom checked).
  void Advance(size_t length) { m_position += length; }

 private:
  bool ReadBigEndian(uint32_t& value, size_t width);
  enum class StringRead { kText, kNoText, kFailed };
  // Reads the signed length field and checks the text and terminator behind it, leaving the
  // cursor behind the length field.
  StringRead ReadStringBytes(size_t& length, const char*& text);

  const uint8_t* m_begin;
  size_t m_size;
  // The cursor is kept as an offset so that lengths from the wire are compared with the
  // bytes left and never added to a pointer that might wrap.
  size_t m_position;
  std::list<std::wstring> m_ownedStrings;
  bool m_ok;
};

class CPacketBuffer : public CPacketReader {
 public:
  // An empty buffer: no memory; every write and read fails.
  CPacketBuffer();
  CPacketBuffer(void* memory, size_t size);

  // Big-endian; false (and the error flag) when fewer bytes than the width remain.
  bool WriteU8(uint8_t value);
  bool WriteU16(uint16_t value);
  bool WriteU32(uint32_t value);
  // Raw bytes; returns length, or 0 (and the error flag) for a null pointer, a length of 0
  // or too little room.
  size_t WriteBytes(size_t length, const void* source);
  // Writes a packet string; returns the UTF-8 length written (0 also for null or empty).
  int WriteString(const wchar_t* text);
  // Bytes that WriteString takes for this text: 2 for null or empty, UTF-8 length + 3.
  static int StringFieldSize(const wchar_t* text);

  // The cursor, writable; null as for the reader's.
  uint8_t* GetCursor() const;

 private:
  bool WriteBigEndian(uint32_t value, size_t width);

  uint8_t* m_memory;  // the reader's memory, which this buffer may also write
};

// Enciphers one 64-bit block in place with XTEA (32 cycles, delta 0x9E3779B9).
void XteaEncipher(uint32_t block[2], const uint32_t key[4]);

// Enciphers body (length bytes) into output (capacity bytes) with a random framing byte and
// padding, XTEA and the chaining of the packet body cipher. Returns the enciphered length
// (length + pad + 8, a multiple of 8) or 0 when an argument is null or empty or the output
// is too small.
size_t EncryptPacketBody(uint8_t* output, const uint8_t* body, size_t length, size_t capacity,
                         const uint32_t key[4]);

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
