// The host's user objects played by a test: an identity (name, user id, login value, send
// options, a count of the login-value reads), a profile (record and login blocks, lengths the
// test may force) and a property store (one property, and what it was asked for). Owned by
// the test, used on its thread; they live as long as whatever holds them unowned.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "room/model/UserObjects.h"

namespace Ombra {
namespace TestSupport {

class FakeIdentity : public Client::Lobby::LogicServer::Protocol::IUserIdentity {
 public:
  using SendOptions = Client::Lobby::LogicServer::Protocol::SendOptions;

  explicit FakeIdentity(int userId = 0, std::wstring name = L"self")
      : name(std::move(name)), userId(userId) {}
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

class FakeProfile : public Client::Lobby::LogicServer::Protocol::IUserProfile {
 public:
  using ProfileRecord = Client::Lobby::LogicServer::Protocol::ProfileRecord;

  FakeProfile() : record(new ProfileRecord()) {}
  void Reserved0() override {}
  void Reserved1() override {}
  const ProfileRecord* GetProfileRecord() override { return hasRecord ? record.get() : nullptr; }
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  const uint8_t* GetLoginBlockA(int16_t* length) override {
    return Block(blockA, blockALength, length);
  }
  const uint8_t* GetLoginBlockB(int16_t* length) override {
    return Block(blockB, blockBLength, length);
  }

  std::unique_ptr<ProfileRecord> record;  // large (zeroed): kept off the stack
  bool hasRecord = true;
  std::vector<uint8_t> blockA, blockB;
  static constexpr int kVectorSize = INT32_MIN;
  int blockALength = kVectorSize, blockBLength = kVectorSize;  // forced lengths

 private:
  static const uint8_t* Block(const std::vector<uint8_t>& block, int forced, int16_t* length) {
    *length = static_cast<int16_t>(forced != kVectorSize ? forced : static_cast<int>(block.size()));
    return block.empty() ? nullptr : block.data();
  }
};

class FakeStore : public Client::Lobby::LogicServer::Protocol::IUserPropertyStore {
 public:
  using PropertyList = Client::Lobby::LogicServer::Protocol::PropertyList;
  using PropertyRecord = Client::Lobby::LogicServer::Protocol::PropertyRecord;
  static constexpr int kAnyUser = INT_MIN;

  void Reserved0() override {}
  const PropertyList* FindPropertyList(int) override { return nullptr; }
  void Reserved2() override {}
  const PropertyRecord* FindProperty(uint32_t type, int userId) override {
    askedType = type;
    askedUser = userId;
    return hasProperty && (owner == kAnyUser || userId == owner) ? &property : nullptr;
  }

  bool hasProperty = false;
  PropertyRecord property{0, 0};
  int owner = kAnyUser;  // the only user whose property is found
  uint32_t askedType = 0;
  int askedUser = 0;
};

}  // namespace TestSupport
}  // namespace Ombra
