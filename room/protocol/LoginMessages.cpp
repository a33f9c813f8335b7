/*
 * Turns the host's user objects into a login request, sizes and writes its body, and decodes the
 * server's answer. LoginRequestBodySize must give the exact byte count the packet is allocated
 * with. WriteLoginRequest writes the same fields in the same order, so the two change together.
 * The body holds the first value, the user name and a section count, then optional sections, each
 * opened by its tag.
 */
#include "room/protocol/LoginMessages.h"

#include <cwchar>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

namespace {

using Utility::CPacketBuffer;
using Utility::CPacketReader;

// A zero length is accepted even with null bytes, as an empty block; a negative length, or a
// positive one with no bytes, fails the whole request.
bool ReadBlock(const uint8_t* bytes, int16_t length, LoginBlock& block) {
  if (length < 0 || (length > 0 && bytes == nullptr)) return false;
  block.bytes = bytes;
  block.length = static_cast<uint32_t>(length);
  return true;
}

uint32_t FieldSize(const std::wstring& text) {
  return static_cast<uint32_t>(CPacketBuffer::StringFieldSize(text.c_str()));
}

// Bytes of section 0 after its tag and length field.
uint32_t ProfileSectionLength(const LoginRequest& r) {
  // The 7 counts the fixed fields between the strings: two bytes of profile bits, four of date and
  // one marker byte.
  return FieldSize(r.profileText1) + FieldSize(r.profileText7) + FieldSize(r.profileText4) +
         FieldSize(r.joinedText) + FieldSize(r.profileText5) + FieldSize(r.profileText6) + 7;
}

uint8_t SectionCount(const LoginRequest& r) {
  // The profile section counts as two because block A is always written with it, as section 1.
  return static_cast<uint8_t>((r.hasProfileSection ? 2 : 0) + (r.hasBlockB ? 1 : 0) +
                              (r.hasProperty ? 1 : 0));
}

bool WriteBlockSection(uint8_t tag, const LoginBlock& block, CPacketBuffer& writer) {
  writer.WriteU8(tag);
  writer.WriteU32(block.length);
  // An empty block contributes only its length word.
  if (block.length > 0) writer.WriteBytes(block.length, block.bytes);
  return writer.IsOk();
}

}  // namespace

bool CollectLoginRequest(IUserIdentity& identity, IUserProfile& profile, IUserPropertyStore* store,
                         uint32_t loginValue1, uint32_t loginValue2, LoginRequest& request) {
  const ProfileRecord* record = profile.GetProfileRecord();
  if (record == nullptr) return false;
  // Reset only after the record check, so a missing record leaves request untouched.
  request = LoginRequest();
  request.loginValue1 = loginValue1;
  const wchar_t* name = identity.GetUserName();
  if (name != nullptr) request.userName = name;
  identity.GetLoginValue();  // asked once per request; the value is not carried
  if (const SendOptions* options = identity.GetSendOptions()) {
    request.option = options->option;
    request.optionValue = options->optionValue;
  }
  request.hasProfileSection = record->HasProfileSection != 0;
  if (request.hasProfileSection) {
    request.profileText1 = FieldText(record->ProfileText1);
    // For example loginValue2 3 and ProfileBits 1 give (3 << 2) | 1 = 13; bits shifted past 16 are
    // dropped.
    request.profileBits = static_cast<uint16_t>((loginValue2 << 2) | record->ProfileBits);
    // Packs the date as decimal digits: the year, then two digits of month, then two of day; a
    // withheld date is sent as all ones.
    request.date = record->DateWithheld != 0
                       ? kLoginDateWithheld
                       : static_cast<uint32_t>(record->DateYear * 10000 + record->DateMonth * 100 +
                                               record->DateDay);
    request.profileText7 = FieldText(record->ProfileText7);
    request.profileText4 = FieldText(record->ProfileText4);
    request.joinedText = FieldText(record->ProfileText2) + L"-" + FieldText(record->ProfileText3);
    request.profileText5 = FieldText(record->ProfileText5);
    request.profileText6 = FieldText(record->ProfileText6);
    int16_t length = 0;
    const uint8_t* bytes = profile.GetLoginBlockA(&length);
    if (!ReadBlock(bytes, length, request.blockA)) return false;
  }
  request.hasBlockB = record->HasBlockB != 0;
  if (request.hasBlockB) {
    int16_t length = 0;
    const uint8_t* bytes = profile.GetLoginBlockB(&length);
    if (!ReadBlock(bytes, length, request.blockB)) return false;
  }
  if (store != nullptr) {
    // The property section is sent only when the store has a record of the login type for this
    // user.
    if (const PropertyRecord* property =
            store->FindProperty(kLoginPropertyType, identity.GetUserId())) {
      request.hasProperty = true;
      request.propertyValue = property->Value;
    }
  }
  return true;
}

uint32_t LoginRequestBodySize(const LoginRequest& r) {
  // Four bytes of the first value, the name field, and one byte of section count; 64 bits so the
  // sums cannot wrap before the check.
  uint64_t size = 4 + FieldSize(r.userName) + 1;
  if (r.hasProfileSection) {
    const uint32_t section = ProfileSectionLength(r);
    if (section > 0xFFFF) return 0;
    // Section 0 adds its tag and 16-bit length (3) plus its content, then block A adds its tag and
    // 32-bit length (5) plus its bytes.
    size += 3 + section + 5 + r.blockA.length;
  }
  if (r.hasBlockB) size += 5 + r.blockB.length;
  if (r.hasProperty) size += 1 + 2 + 4;
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

bool WriteLoginRequest(const LoginRequest& r, CPacketBuffer& writer) {
  writer.WriteU32(r.loginValue1);
  writer.WriteString(r.userName.c_str());
  writer.WriteU8(SectionCount(r));
  if (r.hasProfileSection) {
    const uint32_t section = ProfileSectionLength(r);
    // Same limit as the size check; the error state also stops the packet from being sent.
    if (section > 0xFFFF) {
      writer.SetError();
      return false;
    }
    writer.WriteU8(kLoginSectionProfile);
    writer.WriteU16(static_cast<uint16_t>(section));
    writer.WriteString(r.profileText1.c_str());
    writer.WriteU16(r.profileBits);
    writer.WriteU32(r.date);
    writer.WriteU8(kLoginProfileMarker);
    writer.WriteString(r.profileText7.c_str());
    writer.WriteString(r.profileText4.c_str());
    writer.WriteString(r.joinedText.c_str());
    writer.WriteString(r.profileText5.c_str());
    writer.WriteString(r.profileText6.c_str());
    WriteBlockSection(kLoginSectionBlockA, r.blockA, writer);
  }
  if (r.hasBlockB) WriteBlockSection(kLoginSectionBlockB, r.blockB, writer);
  if (r.hasProperty) {
    writer.WriteU8(kLoginSectionProperty);
    writer.WriteU16(kLoginPropertyLength);
    writer.WriteU32(r.propertyValue);
  }
  return writer.IsOk();
}

LoginAnswer DecodeLoginAnswer(const uint8_t* body, uint32_t length) {
  LoginAnswer answer;  // refused, result 1, empty message
  if (body == nullptr) return answer;
  CPacketReader reader(body, length);
  uint16_t result = 0;
  // A body under two bytes has no result and is refused.
  if (length < 2 || !reader.ReadU16(result)) return answer;
  if (result == kLoginAccepted) {
    // Both values must be there; a short accepted answer is not a login.
    if (length < 2 + 4 + 4) return answer;
    reader.ReadU32(answer.sessionValue);
    reader.ReadU32(answer.secondValue);
    // A fresh default, so a failed read leaves no half-read values behind.
    if (!reader.IsOk()) return LoginAnswer();
    answer.outcome = LoginOutcome::kAccepted;
    answer.result = kLoginAccepted;
    return answer;
  }
  if (result == kLoginRefused) {
    if (length > 2) {
      const wchar_t* message = reader.ReadString();
      if (message != nullptr && reader.IsOk()) answer.message = message;
    }
    return answer;
  }
  // For example result 5 comes back as ignored, carrying result 5.
  answer.outcome = LoginOutcome::kIgnored;
  answer.result = result;
  return answer;
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
