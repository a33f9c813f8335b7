// The login exchange (command 0x2001) as plain data: the request's fields gathered from the
// host's user objects, the exact body size, the writer of the body, and the decoder of the
// server's answer. The decoder takes a byte range and touches nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "room/model/UserObjects.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

// Section tags and fixed values of the login request body.
constexpr uint8_t kLoginSectionProfile = 0;
constexpr uint8_t kLoginSectionBlockA = 1;
constexpr uint8_t kLoginSectionBlockB = 2;
constexpr uint8_t kLoginSectionProperty = 3;
constexpr uint8_t kLoginProfileMarker = 0x7E;
constexpr uint16_t kLoginPropertyLength = 4;
constexpr uint32_t kLoginDateWithheld = 0xFFFFFFFF;

// Answer results.
constexpr uint16_t kLoginAccepted = 0;
constexpr uint16_t kLoginRefused = 1;

// A borrowed block of host bytes, valid during the request.
struct LoginBlock {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// Everything the request body holds, in wire order.
struct LoginRequest {
  uint32_t loginValue1 = 0;
  std::wstring userName;
  bool hasProfileSection = false;  // sections 0 and 1
  std::wstring profileText1;
  uint16_t profileBits = 0;  // loginValue2 << 2 | ProfileBits, cut to 16 bits
  uint32_t date = 0;
  std::wstring profileText7;
  std::wstring profileText4;
  std::wstring joinedText;  // ProfileText2 "-" ProfileText3
  std::wstring profileText5;
  std::wstring profileText6;
  LoginBlock blockA;
  bool hasBlockB = false;  // section 2
  LoginBlock blockB;
  bool hasProperty = false;  // section 3
  uint32_t propertyValue = 0;
  uint8_t option = 0;
  uint32_t optionValue = 0;
};

// Reads the host objects into request. The store may be null: the request then has no
// property section. False when the profile has no record, or a block it sends is unusable
// (negative length, or no bytes behind a positive one).
bool CollectLoginRequest(IUserIdentity& identity, IUserProfile& profile, IUserPropertyStore* store,
                         uint32_t loginValue1, uint32_t loginValue2, LoginRequest& request);

// The exact body size of the request; 0 when a size does not fit its length field.
uint32_t LoginRequestBodySize(const LoginRequest& request);

// Writes the body; false when a field did not fit (the writer is then in its error state).
bool WriteLoginRequest(const LoginRequest& request, Utility::CPacketBuffer& writer);

// What the client does with an answer.
enum class LoginOutcome {
  kAccepted,  // result 0 with its two values
  kRefused,   // result 1, or an answer too short or malformed to act on
  kIgnored,   // any other result: the login time-out decides
};

struct LoginAnswer {
  LoginOutcome outcome = LoginOutcome::kRefused;
  uint16_t result = kLoginRefused;  // the result reported with a refusal
  uint32_t sessionValue = 0xFFFFFFFF;
  uint32_t secondValue = 0;
  std::wstring message;  // the server's text of a refusal; empty when missing or malformed
};

// Decodes an answer body. Every length is checked against the bytes given: a body too short
// for its result, an accepted answer without both values, is refused with result 1 and an
// empty message; a refusal whose text is missing or malformed keeps an empty message.
LoginAnswer DecodeLoginAnswer(const uint8_t* body, uint32_t length);

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
