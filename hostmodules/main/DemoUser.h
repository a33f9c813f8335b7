// The local user as the demo host gives it to the room manager: user 1001 "demo", a zeroed
// profile record carrying that id, and a property store without properties. Owned by the
// room demo, which outlives the room manager's use of them; UI thread only.
#pragma once

#include <windows.h>

#include <cstring>
#include <memory>

#include "room/model/UserObjects.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

namespace Protocol = Client::Lobby::LogicServer::Protocol;

constexpr int kDemoUserId = 1001;
constexpr wchar_t kDemoUserName[] = L"demo";

class CDemoIdentity final : public Protocol::IUserIdentity {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  const wchar_t* GetUserName() override { return kDemoUserName; }
  int GetUserId() override { return kDemoUserId; }
  uint32_t GetLoginValue() override { return 0; }
  const Protocol::SendOptions* GetSendOptions() override { return nullptr; }
};

class CDemoProfile final : public Protocol::IUserProfile {
 public:
  CDemoProfile() : m_record(new Protocol::ProfileRecord()) {
    std::memset(m_record.get(), 0, sizeof(Protocol::ProfileRecord));
    m_record->ProfileUserId = kDemoUserId;
  }
  void Reserved0() override {}
  void Reserved1() override {}
  // The manager refuses to open rooms for a user without a profile record.
  const Protocol::ProfileRecord* GetProfileRecord() override { return m_record.get(); }
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  const uint8_t* GetLoginBlockA(int16_t* length) override { return *length = 0, nullptr; }
  const uint8_t* GetLoginBlockB(int16_t* length) override { return *length = 0, nullptr; }

 private:
  std::unique_ptr<Protocol::ProfileRecord> m_record;  // large: on the heap
};

class CDemoPropertyStore final : public Protocol::IUserPropertyStore {
 public:
  void Reserved0() override {}
  const Protocol::PropertyList* FindPropertyList(int) override { return nullptr; }
  void Reserved2() override {}
  const Protocol::PropertyRecord* FindProperty(uint32_t, int) override { return nullptr; }
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
