// CDirectMessageProtocol: decodes the direct messages (command 0x2300) that a logic server
// sends the local user at any time after the login. Owned by the logic-server connection
// (CLogicServer), which attaches it and is its only handler. DecodeDirectMessage is the
// pure decoder of the body. UI thread only; texts handed to handlers live during the call.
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

// Message types with reports of their own.
constexpr uint16_t kDirectMessageType1 = 1;
constexpr uint16_t kDirectMessageType2 = 2;
constexpr uint16_t kDirectMessageType3 = 3;
constexpr uint16_t kDirectMessageType4 = 4;
constexpr uint16_t kDirectMessageType5 = 5;

class IDirectMessageProtocolEvent {
 public:
  virtual void OnMessage(uint16_t type, uint32_t value, const wchar_t* text1,
                         const wchar_t* text2) = 0;  // 0
  virtual void OnMessageUtf8(uint16_t type, uint32_t value, const wchar_t* text1, const char* text2,
                             uint16_t zero) = 0;  // 1
};

struct DirectMessage {
  uint16_t type = 0;            // 0 when missing
  uint32_t value = 0xFFFFFFFF;  // when missing
  bool hasText1 = false;        // false when missing or its length word is 0: reported as null
  std::wstring text1;
  std::wstring text2;  // empty when missing
};

// Reads what the body holds; a truncated body leaves the defaults above. Lengths of the
// texts are checked against the bytes given before they are read.
DirectMessage DecodeDirectMessage(const uint8_t* body, uint32_t length);

class CDirectMessageProtocol
    : public Client::Protocol::CProtocolBase<CDirectMessageProtocol, IDirectMessageProtocolEvent> {
 public:
  CDirectMessageProtocol();

 private:
  void OnDirectMessage(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
