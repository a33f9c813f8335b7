// The host's user objects: who the local user is (IUserIdentity), the profile that the
// login and the player-information update carry (IUserProfile with its ProfileRecord), and
// the user's properties (IUserPropertyStore). The host implements and owns them; the room
// manager, the logic-server pool and each connection hold them unowned, on the UI thread.
// Only the named slots are called; the reserved ones keep the positions of the host's own.
#pragma once

// windows.h defines GetUserName as a macro; taking it in first and dropping the macro lets
// the slot below keep its name in every file, whatever it includes after this header.
#include <windows.h>
#undef GetUserName

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

// The two values that the login request passes to the connection's Send (their meaning is
// the network module's).
struct SendOptions {
  uint8_t option;        // byte 0
  uint32_t optionValue;  // byte 4
};
static_assert(offsetof(SendOptions, optionValue) == 4, "host layout");

class IUserIdentity {
 public:
  virtual void Reserved0() = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual const wchar_t* GetUserName() = 0;         // 6: may be null
  virtual int GetUserId() = 0;                      // 7
  virtual uint32_t GetLoginValue() = 0;             // 8: read once per login request, not used
  virtual const SendOptions* GetSendOptions() = 0;  // 9: may be null (then 0 and 0)
};

// The profile as the host keeps it (little-endian host memory). Texts are NUL-terminated
// UTF-16; the client reads each only up to the end of its field, so an unterminated text is
// cut there rather than read beyond.
struct ProfileRecord {
  int32_t ProfileUserId;       // 0: the user id of the player-information update
  uint8_t Reserved4[128];      // 4
  wchar_t ProfileText1[62];    // 132
  uint16_t ProfileBits;        // 256
  uint8_t Reserved258[2];      // 258
  uint8_t DateWithheld;        // 260: nonzero: the login sends the date as -1
  uint8_t Reserved261;         // 261
  int16_t DateYear;            // 262
  int16_t DateMonth;           // 264
  int16_t DateDay;             // 266
  uint8_t Reserved268[2];      // 268
  wchar_t ProfileText2[1024];  // 270
  wchar_t ProfileText3[5137];  // 2318
  wchar_t ProfileText4[200];   // 12592
  wchar_t ProfileText5[200];   // 12992
  wchar_t ProfileText6[200];   // 13392
  wchar_t ProfileText7[272];   // 13792
  uint8_t HasProfileSection;   // 14336: nonzero: login sections 0 and 1 are sent
  uint8_t HasBlockB;           // 14337: nonzero: login section 2 is sent
};
static_assert(sizeof(wchar_t) == 2, "UTF-16 host texts");
static_assert(offsetof(ProfileRecord, ProfileText1) == 132, "host layout");
static_assert(offsetof(ProfileRecord, ProfileBits) == 256, "host layout");
static_assert(offsetof(ProfileRecord, DateWithheld) == 260, "host layout");
static_assert(offsetof(ProfileRecord, DateYear) == 262, "host layout");
static_assert(offsetof(ProfileRecord, DateDay) == 266, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText2) == 270, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText3) == 2318, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText4) == 12592, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText5) == 12992, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText6) == 13392, "host layout");
static_assert(offsetof(ProfileRecord, ProfileText7) == 13792, "host layout");
static_assert(offsetof(ProfileRecord, HasProfileSection) == 14336, "host layout");
static_assert(offsetof(ProfileRecord, HasBlockB) == 14337, "host layout");

class IUserProfile {
 public:
  virtual void Reserved0() = 0;
  virtual void Reserved1() = 0;
  virtual const ProfileRecord* GetProfileRecord() = 0;  // 2: may be null
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  // 7 and 8: opaque blocks copied into the login; *length receives their size in bytes.
  virtual const uint8_t* GetLoginBlockA(int16_t* length) = 0;
  virtual const uint8_t* GetLoginBlockB(int16_t* length) = 0;
};

// One property of a user; only the value is read.
struct PropertyRecord {
  uint32_t Reserved0;
  uint32_t Value;  // byte 4
};
static_assert(offsetof(PropertyRecord, Value) == 4, "host layout");

// The entries of FindPropertyList: count entries of three u32.
struct PropertyList {
  int16_t Count;            // byte 0
  const uint32_t* Entries;  // byte 4 on the 32-bit product
};

class IUserPropertyStore {
 public:
  virtual void Reserved0() = 0;
  virtual const PropertyList* FindPropertyList(int userId) = 0;  // 1
  virtual void Reserved2() = 0;
  virtual const PropertyRecord* FindProperty(uint32_t propertyType, int userId) = 0;  // 3
};

// The property whose value the login request carries (section 3).
constexpr uint32_t kLoginPropertyType = 0x311FFFFF;

// A text field of a host record, read no further than the end of the field: the host may
// fill a field to its last character and leave the terminator out.
template <size_t N>
std::wstring FieldText(const wchar_t (&field)[N]) {
  return std::wstring(field, wcsnlen(field, N));
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
