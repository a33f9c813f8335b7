// The login's user for the tests: the shared host user objects with the login's identity,
// and the golden user whose request every section of the login body shows.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "room/model/UserObjects.h"
#include "tests/support/HostUser.h"

namespace Ombra {
namespace Client {
namespace Testing {

using Lobby::LogicServer::Protocol::IUserIdentity;
using Lobby::LogicServer::Protocol::IUserProfile;
using Lobby::LogicServer::Protocol::IUserPropertyStore;
using Lobby::LogicServer::Protocol::ProfileRecord;
using Lobby::LogicServer::Protocol::PropertyList;
using Lobby::LogicServer::Protocol::PropertyRecord;
using Lobby::LogicServer::Protocol::SendOptions;

template <size_t N>
void SetText(wchar_t (&field)[N], const wchar_t* text) {
  wcsncpy(field, text, N - 1);
  field[N - 1] = 0;
}

// The login's user: Ann, 4242, a login value, and send options the test may fill in.
class FakeIdentity : public TestSupport::FakeIdentity {
 public:
  FakeIdentity() : TestSupport::FakeIdentity(4242, L"Ann") {
    loginValue = 0x55;
    withOptions = true;
  }
};

using TestSupport::FakeProfile;
using TestSupport::FakeStore;

// The full user of the golden request: every section present.
struct GoldenUser {
  GoldenUser() {
    ProfileRecord& r = *profile.record;
    r.HasProfileSection = 1;
    r.HasBlockB = 1;
    SetText(r.ProfileText1, L"P");
    r.ProfileBits = 2;
    r.DateYear = 2001;
    r.DateMonth = 2;
    r.DateDay = 3;
    SetText(r.ProfileText4, L"\u00e9");
    SetText(r.ProfileText2, L"a");
    SetText(r.ProfileText3, L"b");
    SetText(r.ProfileText6, L"z");
    profile.blockA = {0xDE, 0xAD};
    identity.options = SendOptions{3, 0x01020304};
    store.hasProperty = true;
    store.property = PropertyRecord{0, 0xAABBCCDD};
  }
  FakeIdentity identity;
  FakeProfile profile;
  FakeStore store;
  static constexpr uint32_t kLoginValue1 = 0x01020304;
  static constexpr uint32_t kLoginValue2 = 1;
};

// The body of GoldenUser's login request, written out by hand.
inline std::vector<uint8_t> GoldenLoginBody() {
  return {
      0x01, 0x02, 0x03, 0x04,                    // loginValue1
      0x00, 0x04, 'A',  'n',  'n',  0x00,        // user name
      0x04,                                      // sections 0, 1, 2, 3
      0x00, 0x00, 0x1E,                          // section 0, 30 bytes follow
      0x00, 0x02, 'P',  0x00,                    // ProfileText1
      0x00, 0x06,                                // loginValue2 << 2 | ProfileBits
      0x01, 0x31, 0x54, 0xDB,                    // 20010203
      0x7E,                                      //
      0x00, 0x00,                                // ProfileText7 (empty)
      0x00, 0x03, 0xC3, 0xA9, 0x00,              // ProfileText4
      0x00, 0x04, 'a',  '-',  'b',  0x00,        // ProfileText2 "-" ProfileText3
      0x00, 0x00,                                // ProfileText5 (empty)
      0x00, 0x02, 'z',  0x00,                    // ProfileText6
      0x01, 0x00, 0x00, 0x00, 0x02, 0xDE, 0xAD,  // section 1: block A
      0x02, 0x00, 0x00, 0x00, 0x00,              // section 2: empty block B
      0x03, 0x00, 0x04, 0xAA, 0xBB, 0xCC, 0xDD,  // section 3: the property
  };
}

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
