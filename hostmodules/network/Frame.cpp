/*
 * Encodes and checks the 24-byte little-endian frame header and cuts a TCP byte stream into whole
 * frames. CFrameAssembler keeps one buffer and a read offset: Append adds bytes, and Next checks
 * the header at the offset and hands out one frame at a time. Callers append what arrived, then
 * call Next until it returns kNeedMore or kMalformed.
 */
#include "hostmodules/network/Frame.h"

#include <cstring>

namespace Ombra {
namespace Network {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// p[1] is promoted to int before the shift, so the high byte is kept.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void WriteFrameHeader(uint8_t* out, const FrameFields& fields, uint32_t bodyLength) {
  Put16(out + kOffsetMagic, kFrameMagic);
  out[kOffsetVersion] = kFrameVersion;
  out[kOffsetOption] = fields.option;
  Put16(out + kOffsetHeaderSize, static_cast<uint16_t>(kFrameHeaderSize));
  Put16(out + kOffsetCommand, fields.command);
  Put32(out + kOffsetLength, kFrameHeaderSize + bodyLength);
  Put32(out + kOffsetOptionValue, fields.optionValue);
  Put32(out + kOffsetSession, fields.sessionId);
  Put32(out + kOffsetUser, fields.userId);
}

uint32_t CheckFrameHeader(const uint8_t* header) {
  if (Get16(header + kOffsetMagic) != kFrameMagic) return 0;
  if (header[kOffsetVersion] != kFrameVersion) return 0;
  if (Get16(header + kOffsetHeaderSize) != kFrameHeaderSize) return 0;
  const uint32_t length = Get32(header + kOffsetLength);
  // A length below the header size or above kMaxFrameLength cannot be a frame, so 0 marks it
  // malformed.
  if (length < kFrameHeaderSize || length > kMaxFrameLength) return 0;
  return length;
}

void CFrameAssembler::Append(const uint8_t* bytes, size_t length) {
  // Everything has been read, so the buffer is emptied instead of erased.
  if (m_start > 0 && m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  } else if (m_start > 64 * 1024 && m_start * 2 > m_buffer.size()) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(m_start));
    m_start = 0;
  }
  m_buffer.insert(m_buffer.end(), bytes, bytes + length);
}

CFrameAssembler::Result CFrameAssembler::Next(std::vector<uint8_t>* frame) {
  const size_t available = m_buffer.size() - m_start;
  const uint8_t* header = m_buffer.data() + m_start;
  // Refuse a stream that cannot be ours as soon as its first bytes show it.
  if (available >= 2 && Get16(header + kOffsetMagic) != kFrameMagic) return Result::kMalformed;
  if (available > kOffsetVersion && header[kOffsetVersion] != kFrameVersion)
    return Result::kMalformed;
  if (available < kFrameHeaderSize) return Result::kNeedMore;
  const uint32_t length = CheckFrameHeader(header);
  if (length == 0) return Result::kMalformed;
  if (available < length) return Result::kNeedMore;
  if (m_start == 0 && available == length) {
    // The whole buffer is this frame (always so for a large one): hand it over uncopied.
    frame->swap(m_buffer);
    m_buffer.clear();
    return Result::kFrame;
  }
  // Otherwise the frame is copied out and the offset moves past it.
  frame->assign(header, header + length);
  m_start += length;
  return Result::kFrame;
}

}  // namespace Network
}  // namespace Ombra
