/*
 * Parses the host's configuration XML with TinyXML, finds the Room element and copies its seat
 * count, table configuration set, two permission flags and group id into a RoomConfig. Integer
 * attributes are read through QueryIntAttribute, so an absent or non-numeric one leaves its field
 * as it was. The group id is converted from UTF-8 to a wide string before it is stored.
 */
#include "room/model/RoomConfig.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// Attribute names read on the Room element; no_replay and no_observing take a permission away when
// they hold a nonzero number.
const char kRoomElement[] = "Room";
const char kSeatCountAttribute[] = "PerTableSeatCount";
const char kTableConfigSetAttribute[] = "TableConfigSet";
const char kNoReplayAttribute[] = "no_replay";
const char kNoObservingAttribute[] = "no_observing";
const char kGroupIdAttribute[] = "GroupID";

// A permission attribute: 0 when absent or not a number.
int FlagAttribute(const TiXmlElement& room, const char* name) {
  int value = 0;
  return room.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : 0;
}

bool ReadGroupId(const TiXmlElement& room, std::wstring* groupId) {
  const char* text = room.Attribute(kGroupIdAttribute);
  if (text == nullptr || text[0] == '\0') {
    return false;
  }
  // UTF-16 never needs more characters than the UTF-8 text has bytes.
  const size_t size = std::strlen(text) + 1;
  std::vector<wchar_t> wide(size);
  // A null result from the conversion counts as no group, and so does an id that converts to an
  // empty string.
  if (Utility::Utf8ToWide(wide.data(), text, static_cast<int>(size)) == nullptr) {
    return false;
  }
  groupId->assign(wide.data());
  return !groupId->empty();
}

}  // namespace

bool ParseRoomConfig(const char* xml, RoomConfig* config) {
  if (xml == nullptr || config == nullptr) {
    return false;
  }
  TiXmlDocument document;
  const bool parsed =
      Utility::ParseXmlDocument(document, xml, std::strlen(xml), TIXML_ENCODING_UTF8);
  // Only the first Room child of the document is read; a parse failure and a missing element both
  // return false before config is touched.
  const TiXmlElement* room = parsed ? document.FirstChildElement(kRoomElement) : nullptr;
  if (room == nullptr) {
    return false;
  }
  int value = 0;
  if (room->QueryIntAttribute(kSeatCountAttribute, &value) == TIXML_SUCCESS) {
    config->HasSeatCount = true;
    // Values above 255 wrap: PerTableSeatCount="260" gives a seat count of 4.
    config->SeatCount = static_cast<uint8_t>(value);
  }
  if (room->QueryIntAttribute(kTableConfigSetAttribute, &value) == TIXML_SUCCESS) {
    config->HasTableConfigSet = true;
    config->TableConfigSet = value;
  }
  // no_replay="1" turns replay off; "0", an absent attribute or a text such as "yes" all leave it
  // allowed.
  config->ReplayAllowed = FlagAttribute(*room, kNoReplayAttribute) == 0;
  config->ObservingAllowed = FlagAttribute(*room, kNoObservingAttribute) == 0;
  config->HasGroup = ReadGroupId(*room, &config->GroupId);
  if (!config->HasGroup) {
    config->GroupId.clear();
  }
  return true;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
