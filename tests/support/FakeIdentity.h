// The host's IUserIdentity played by a test: a name and user id the test picks, the login
// value and send options it sets, and a count of the login-value reads. Owned by the test,
// used on its thread; lives as long as whatever holds it unowned.
#pragma once

#include <cstdint>
#include <string>

#include "room/protocol/UserObjects.h"

namespace Ombra {
namespace TestSupport {

class FakeIdentity : public Client::Lobby::LogicServer::Protocol::IUserIdentity {
 public:
  using SendOptions = Client::Lobby::LogicServer::Protocol::SendOptions;

  explicit FakeIdentity(int userId = 0, std::wstring name = L"self") : name(std::move(name)), userId(userId) {}
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  const wchar_t* GetUserName() override { return name.c_str(); }
  int GetUserId() override { return userId; }
  uint32_t GetLoginValue() override {
    ++loginValueReads;
    return loginValue;
  }
  const SendOptions* GetSendOptions() override { return withOptions ? &options : nullptr; }

  std::wstring name;
  int userId;
  uint32_t loginValue = 0;
  bool withOptions = false;  // false: the host gives no options (null)
  SendOptions options{};
  int loginValueReads = 0;
};

}  // namespace TestSupport
}  // namespace Ombra
