// CPacketBuffer: a cursor over caller-provided memory that writes and reads big-endian
// integers, raw bytes and packet strings, with a sticky error flag instead of exceptions.
// It never owns the memory; it owns only the texts that ReadString returns, freed with the
// buffer or by FreeOwnedStrings. One thread per buffer; not copied. CPacketReader is the
// same cursor over bytes it must not change (a received body): decoders read through it.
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

class CPacketBuffer {
 public:
  // An empty buffer: no memory; every write and read fails.
  CPacketBuffer();
  CPacketBuffer(void* memory, size_t size);
  ~CPacketBuffer();

  CPacketBuffer(const CPacketBuffer&) = delete;
  CPacketBuffer& operator=(const CPacketBuffer&) = delete;

  // Big-endian; false (and the error flag) when fewer bytes than the width remain.
  bool WriteU8(uint8_t value);
  bool WriteU16(uint16_t value);
  bool WriteU32(uint32_t value);
  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);

  // Raw bytes; return length, or 0 (and the error flag) for a null pointer, a length of 0
  // or too few bytes left.
  size_t WriteBytes(size_t length, const void* source);
  size_t ReadBytes(size_t length, void* destination);
  // Moves the cursor length bytes on (0: nothing); false (and the error flag, the cursor
  // unmoved) when fewer bytes are left.
  bool Skip(size_t length);

  // Writes a packet string; returns the UTF-8 length written (0 also for null or empty).
  int WriteString(const wchar_t* text);
  // Reads a packet string into a text owned by this buffer; null for no text (length 0 or
  // negative, ok unchanged) or on error (ok cleared).
  const wchar_t* ReadString();
  // Reads a packet string into destination (size in characters; a text that does not fit is
  // stored empty). Returns the bytes consumed, or 0 on error. A length of 0 or negative
  // returns 2 and leaves destination unchanged.
  int ReadStringTo(wchar_t* destination, int size);
  // Bytes that WriteString takes for this text: 2 for null or empty, UTF-8 length + 3.
  static int StringFieldSize(const wchar_t* text);

  // The cursor, or null when the buffer has no memory or the cursor lies outside it.
  uint8_t* GetCursor() const;
  // Bytes between the start of the memory and the cursor (written or read so far).
  size_t GetPosition() const { return m_position; }
  size_t GetRemaining() const { return m_size - m_position; }
  size_t GetSize() const { return m_size; }

  // The sticky ok flag; traces "2" to the debugger output whenever it is false.
  bool IsOk() const;
  // Clears ok; traces "2" when the buffer was in error already.
  void SetError();
  void FreeOwnedStrings();

 protected:
  struct ReadOnly {};
  // Over memory that is only read: every write fails with the error flag.
  CPacketBuffer(const void* memory, size_t size, ReadOnly);

 private:
  bool HasRoom(size_t length) const { return m_begin != nullptr && length <= GetRemaining(); }
  bool HasRoomToWrite(size_t length) const { return m_writable && HasRoom(length); }
  bool WriteBigEndian(uint32_t value, size_t width);
  bool ReadBigEndian(uint32_t& value, size_t width);
  enum class StringRead { kText, kNoText, kFailed };
  // Reads the signed length field and checks the text and terminator behind it, leaving the
  // cursor behind the length field.
  StringRead ReadStringBytes(size_t& length, const char*& text);

  uint8_t* m_begin;
  size_t m_size;
  // The cursor is kept as an offset so that lengths from the wire are compared with the
  // bytes left and never added to a pointer that might wrap.
  size_t m_position;
  std::list<std::wstring> m_ownedStrings;
  bool m_ok;
  bool m_writable;
};

// CPacketReader: a CPacketBuffer over bytes it only reads. The writers are not offered, and
// through the base they fail with the error flag; the cursor is handed out const.
class CPacketReader : public CPacketBuffer {
 public:
  CPacketReader(const void* memory, size_t size) : CPacketBuffer(memory, size, ReadOnly()) {}

  const uint8_t* GetCursor() const { return CPacketBuffer::GetCursor(); }
  bool WriteU8(uint8_t) = delete;
  bool WriteU16(uint16_t) = delete;
  bool WriteU32(uint32_t) = delete;
  size_t WriteBytes(size_t, const void*) = delete;
  int WriteString(const wchar_t*) = delete;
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
