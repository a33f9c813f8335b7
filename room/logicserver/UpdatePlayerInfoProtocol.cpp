/*
 * Builds and sends the player-state and player-info requests and reads the info answer.
 * BuildPlayerInfoBody turns one part of the profile into a body made of a one-byte presence flag
 * followed by at most one tagged section, which BodyWriter writes big-endian. SendPlayerInfo then
 * wraps that body in a packet sized to its exact length. Answers to kCmdUpdatePlayerInfo arrive in
 * OnAnswer and are fired to the registered handlers.
 */
#include "room/logicserver/UpdatePlayerInfoProtocol.h"

#include "room/protocol/OutgoingPacket.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Client::Protocol::COutgoingPacket;
using Utility::CPacketBuffer;
using Utility::CPacketReader;

namespace {

// Growable big-endian body writer.
class BodyWriter {
 public:
  explicit BodyWriter(std::vector<uint8_t>& body) : m_body(body) {}
  void U8(uint8_t value) { m_body.push_back(value); }
  // High byte first: 0x1234 is written as 12 34, and U32 of 0x01020304 as 01 02 03 04; the comma
  // operator keeps that order.
  void U16(uint16_t value) {
    U8(static_cast<uint8_t>(value >> 8)), U8(static_cast<uint8_t>(value));
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value >> 16)), U16(static_cast<uint16_t>(value));
  }
  void Bytes(const uint8_t* bytes, size_t length) {
    m_body.insert(m_body.end(), bytes, bytes + length);
  }
  // A packet string through the shared writer, so the wire form has one definition.
  void String(const std::wstring& text) {
    // Sized by StringFieldSize before WriteString fills it, then copied onto the end of the body.
    std::vector<uint8_t> field(static_cast<size_t>(CPacketBuffer::StringFieldSize(text.c_str())));
    CPacketBuffer writer(field.data(), field.size());
    writer.WriteString(text.c_str());
    Bytes(field.data(), field.size());
  }

 private:
  std::vector<uint8_t>& m_body;
};

void WriteProfileSection(const ProfileRecord& record, BodyWriter& writer) {
  // The fourth text joins two fields with a hyphen, so "a" and "b" are sent as "a-b"; texts[0]
  // goes before the fixed fields, the other five after the marker.
  const std::wstring texts[] = {
      FieldText(record.ProfileText1),
      FieldText(record.ProfileText7),
      FieldText(record.ProfileText4),
      FieldText(record.ProfileText2) + L"-" + FieldText(record.ProfileText3),
      FieldText(record.ProfileText5),
      FieldText(record.ProfileText6)};
  // rest counts every byte after the u16 length: the seven fixed bytes plus the six string fields.
  uint32_t rest = 2 + 4 + 1;  // bits, date, marker
  for (const std::wstring& text : texts)
    rest += static_cast<uint32_t>(CPacketBuffer::StringFieldSize(text.c_str()));
  // The date packs as YYYYMMDD: 1990, 7, 4 gives 19900704.
  const int32_t date = record.DateYear * 10000 + record.DateMonth * 100 + record.DateDay;
  writer.U8(kPlayerInfoProfile);
  writer.U16(static_cast<uint16_t>(rest));
  writer.String(texts[0]);
  writer.U16(record.ProfileBits);
  writer.U32(static_cast<uint32_t>(date));
  writer.U8(kPlayerInfoProfileMarker);
  for (size_t i = 1; i < 6; ++i) writer.String(texts[i]);
}

// A block section: tag, u32 length, the bytes. False for an unusable block.
bool WriteBlockSection(uint8_t tag, const uint8_t* bytes, int16_t length, BodyWriter& writer) {
  // A zero length is accepted with any pointer and writes only the tag and a zero length.
  if (length < 0 || (length > 0 && bytes == nullptr)) return false;
  writer.U8(tag);
  writer.U32(static_cast<uint32_t>(length));
  if (length > 0) writer.Bytes(bytes, static_cast<size_t>(length));
  return true;
}

}  // namespace

bool BuildPlayerInfoBody(IUserProfile& profile, IUserPropertyStore* store, uint8_t part,
                         std::vector<uint8_t>& body) {
  const ProfileRecord* record = profile.GetProfileRecord();
  if (record == nullptr) return false;
  std::vector<uint8_t> section;
  BodyWriter writer(section);
  int16_t length = 0;
  switch (part) {
    case kPlayerInfoProfile:
      WriteProfileSection(*record, writer);
      break;
    case kPlayerInfoBlockA: {
      const uint8_t* bytes = profile.GetLoginBlockA(&length);
      if (!WriteBlockSection(kPlayerInfoBlockA, bytes, length, writer)) return false;
      break;
    }
    case kPlayerInfoBlockB: {
      const uint8_t* bytes = profile.GetLoginBlockB(&length);
      if (!WriteBlockSection(kPlayerInfoBlockB, bytes, length, writer)) return false;
      break;
    }
    case kPlayerInfoProperty:
      // Laid out as the login's property section, which every server reads.
      if (store != nullptr) {
        // The property is looked up by the login property type and the profile's user id; its
        // section is the tag, u16 kPlayerInfoPropertyLength, then the u32 value.
        if (const PropertyRecord* property =
                store->FindProperty(kLoginPropertyType, record->ProfileUserId)) {
          writer.U8(kPlayerInfoProperty);
          writer.U16(kPlayerInfoPropertyLength);
          writer.U32(property->Value);
        }
      }
      break;
    default:
      break;
  }
  // body is cleared only here, after every false return, so a failed build leaves the caller's
  // vector unchanged.
  body.clear();
  // The flag is 0 when no section was written, as for an unknown part, a null store or a missing
  // property; the call still returns true, and that one-byte body is sent.
  body.push_back(section.empty() ? 0 : 1);
  body.insert(body.end(), section.begin(), section.end());
  return true;
}

CUpdatePlayerInfoProtocol::CUpdatePlayerInfoProtocol() {
  RegisterCommand(Client::Protocol::kCmdUpdatePlayerInfo, &CUpdatePlayerInfoProtocol::OnAnswer);
}

bool CUpdatePlayerInfoProtocol::SendPlayerState(uint8_t value, uint32_t data) {
  if (!CanSend()) return false;
  COutgoingPacket packet(GetConnection(), kPlayerStateBodySize);
  // The body holds the u8 value, then the u32 data.
  packet.Writer().WriteU8(value);
  packet.Writer().WriteU32(data);
  return packet.Send(Client::Protocol::kCmdPlayerState);
}

bool CUpdatePlayerInfoProtocol::SendPlayerInfo(IUserProfile* profile, IUserPropertyStore* store,
                                               uint8_t part) {
  if (profile == nullptr || !CanSend()) return false;
  std::vector<uint8_t> body;
  // The body is built completely first, so the packet can be sized to its exact length.
  if (!BuildPlayerInfoBody(*profile, store, part, body)) return false;
  COutgoingPacket packet(GetConnection(), static_cast<uint32_t>(body.size()));
  packet.Writer().WriteBytes(body.size(), body.data());
  return packet.Send(Client::Protocol::kCmdUpdatePlayerInfo);
}

void CUpdatePlayerInfoProtocol::OnAnswer(const uint8_t*, const uint8_t* body, uint32_t bodyLength) {
  CPacketReader reader(body, bodyLength);
  uint16_t result = kPlayerInfoUpdated;
  // result starts as kPlayerInfoUpdated, which is what fires unless the read stores another value;
  // results other than the two known ones fire nothing.
  reader.ReadU16(result);
  if (result == kPlayerInfoUpdated) {
    Handlers().Fire(&IUpdatePlayerInfoProtocolEvent::OnPlayerInfoUpdated);
  } else if (result == kPlayerInfoUpdateFailed) {
    const wchar_t* message = reader.ReadString();
    // A missing message is passed on as an empty string, never null.
    Handlers().Fire(&IUpdatePlayerInfoProtocolEvent::OnPlayerInfoUpdateFailed, result,
                    message != nullptr ? message : L"");
  }
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
