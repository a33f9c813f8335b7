/*
 * Turns each direct-message body into a DirectMessage and passes it to the handlers twice: first
 * with both texts wide, then with the second text converted to UTF-8.
 */
#include "room/logicserver/DirectMessageProtocol.h"

#include "utility/PacketBuffer.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

DirectMessage DecodeDirectMessage(const uint8_t* body, uint32_t length) {
  DirectMessage message;
  if (body == nullptr) return message;
  Utility::CPacketReader reader(body, length);
  // Without both fixed fields, neither text is read.
  if (!reader.ReadU16(message.type) || !reader.ReadU32(message.value)) return message;
  if (const wchar_t* text1 = reader.ReadString()) {
    message.hasText1 = true;
    message.text1 = text1;
  }
  // A first text that failed to read stops the decode, so the second text stays empty.
  if (!reader.IsOk()) return message;
  if (const wchar_t* text2 = reader.ReadString()) message.text2 = text2;
  return message;
}

CDirectMessageProtocol::CDirectMessageProtocol() {
  RegisterCommand(Client::Protocol::kCmdDirectMessage, &CDirectMessageProtocol::OnDirectMessage);
}

void CDirectMessageProtocol::OnDirectMessage(const uint8_t*, const uint8_t* body,
                                             uint32_t bodyLength) {
  const DirectMessage message = DecodeDirectMessage(body, bodyLength);
  // A missing or zero-length first text goes out as null, not as an empty string.
  const wchar_t* text1 = message.hasText1 ? message.text1.c_str() : nullptr;
  Handlers().Fire(&IDirectMessageProtocolEvent::OnMessage, message.type, message.value, text1,
                  message.text2.c_str());
  std::string text2;
  // If the UTF-8 conversion fails, handlers get an empty string; the last argument is always 0.
  if (!Utility::WideToUtf8String(message.text2.c_str(), text2)) text2.clear();
  Handlers().Fire(&IDirectMessageProtocolEvent::OnMessageUtf8, message.type, message.value, text1,
                  text2.c_str(), static_cast<uint16_t>(0));
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
