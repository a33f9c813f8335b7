// Builds the logic server's bodies byte by byte (big-endian integers, packet strings, the
// player record), independently of the client's packet code, so readers are checked against
// the wire form itself. Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ombra {
namespace TestSupport {

class CWire {
 public:
  CWire& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  CWire& U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
  CWire& U32(uint32_t v) {
    return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v));
  }
  // A packet string: u16 length (UTF-8 bytes + 1, or 0 for empty), the bytes, a 0.
  CWire& Text(const std::string& utf8) {
    if (utf8.empty()) return U16(0);
    U16(static_cast<uint16_t>(utf8.size() + 1));
    bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    return U8(0);
  }
  CWire& Append(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  CWire& Zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  size_t Size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

// One player as the server sends it; Encode gives the record with its length prefix.
struct WirePlayer {
  uint32_t userId = 1001;
  std::string name = "alice";
  std::string nickName = "ally";
  uint16_t profileFlags = 0x0005;
  uint32_t infoFlags = 0x5;
  uint32_t birthDate = 19900615;
  uint8_t textFlags = 0;
  std::string text4 = "four", text1 = "one", text2 = "two", text3 = "three";
  std::string shortText = "short";
  uint32_t profileValues[7] = {11, 12, 13, 14, 15, 16, 17};  // 1..7
  uint32_t sessionId = 501;
  uint32_t tableNo = 7;
  uint8_t seatNo = 2;
  uint8_t status = 1;
  uint32_t seatValue = 1234;
  uint32_t positionValues[7] = {21, 31, 32, 33, 34, 35, 22};  // RoomValue1, Game1..5, RoomValue2
  bool withTrailer = true;
  uint32_t trailer = 99;
  bool withTail = true;        // Text2/Text3 when textFlags bring long texts
  std::vector<uint8_t> extra;  // bytes the declared length covers after the fields

  std::vector<uint8_t> Fields() const {
    CWire w;
    w.U32(userId)
        .Text(name)
        .Text(nickName)
        .U16(profileFlags)
        .U32(infoFlags)
        .U32(birthDate)
        .U8(textFlags);
    if (textFlags & 0xC0) w.Text(text4).Text(text1);
    w.Text(shortText);
    const int order[7] = {0, 1, 2, 3, 5, 4, 6};  // values 4, 6, 5, 7 in that order
    for (int i : order) w.U32(profileValues[i]);
    w.U32(sessionId).U32(tableNo);
    if (tableNo != 0xFFFFFFFFu) {
      w.U8(seatNo).U8(status);
      if (status != 0 && status != 4) w.U32(seatValue);
    }
    for (uint32_t v : positionValues) w.U32(v);
    if (withTrailer) {
      w.U32(trailer);
      if (withTail && (textFlags & 0xC0)) w.Text(text2).Text(text3);
    }
    return w.Append(extra).bytes;
  }
  std::vector<uint8_t> Encode() const {
    std::vector<uint8_t> fields = Fields();
    return CWire().U16(static_cast<uint16_t>(fields.size())).Append(fields).bytes;
  }
  // A record whose declared length ends inside its fields: the server's next record
  // starts right there.
  std::vector<uint8_t> EncodeCutAt(size_t declared) const {
    std::vector<uint8_t> fields = Fields();
    fields.resize(declared);
    return CWire().U16(static_cast<uint16_t>(declared)).Append(fields).bytes;
  }
};

}  // namespace TestSupport
}  // namespace Ombra
