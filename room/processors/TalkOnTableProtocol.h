// CTalkOnTableProtocol: table talk through the logic server. The client sends a line for its
// table (0x220C); the server answers it (0x220C) and relays the lines of a table (0x220D).
// Owned by the talk-on-table processor, which attaches it and is its only handler. The
// Decode* functions are the pure decoders of the server's bodies. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "room/protocol/Commands.h"
#include "room/protocol/ProtocolBase.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

constexpr uint32_t kTalkFixedSize = 8;  // u32 room id, u32 table number; + the text's field

class ITalkOnTableProtocolEvent {
 public:
  virtual void OnTableTalk(int tableNo, int value1, int value2, const wchar_t* text) = 0;  // 0
  virtual void OnTalkAnswer(uint16_t result, int tableNo, const wchar_t* text) = 0;        // 1
};

struct TableTalk {
  uint16_t result = 0;  // answers only
  int tableNo = -1;
  int value1 = -1;  // relayed lines only
  int value2 = -1;
  std::wstring text;
};

// False when the packet is for another room or has no room id.
bool DecodeTalkAnswer(const uint8_t* body, uint32_t length, int roomId, TableTalk* talk);  // 0x220C
bool DecodeTableTalk(const uint8_t* body, uint32_t length, int roomId, TableTalk* talk);   // 0x220D

class CTalkOnTableProtocol
    : public Client::Protocol::CProtocolBase<CTalkOnTableProtocol, ITalkOnTableProtocolEvent> {
 public:
  explicit CTalkOnTableProtocol(int roomId);
  // False when detached, not connected, or the text is too long for a packet string.
  bool SendTalk(uint32_t tableNo, const wchar_t* text);

 private:
  void OnTalkAnswerMessage(const uint8_t* header, const uint8_t* body, uint32_t length);
  void OnTableTalkMessage(const uint8_t* header, const uint8_t* body, uint32_t length);
  int m_roomId;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
