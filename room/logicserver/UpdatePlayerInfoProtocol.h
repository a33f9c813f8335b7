// CUpdatePlayerInfoProtocol: the local player's profile update (0x2003, answered) and player
// state (0x220B, not answered) sent to one logic server. Owned by the logic-server connection
// (CLogicServer), which attaches it, is its only handler and ignores the answers.
// The body builders are pure functions over the host's objects. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "room/protocol/Commands.h"
#include "room/protocol/ProtocolBase.h"
#include "room/model/UserObjects.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

// Part selectors of the profile update, and their section tags.
constexpr uint8_t kPlayerInfoProfile = 0;
constexpr uint8_t kPlayerInfoBlockA = 1;
constexpr uint8_t kPlayerInfoBlockB = 2;
constexpr uint8_t kPlayerInfoProperty = 3;
constexpr uint8_t kPlayerInfoProfileMarker = 0x7E;
constexpr uint16_t kPlayerInfoPropertyLength = 4;
constexpr uint32_t kPlayerStateBodySize = 5;  // u8 value, u32 data

constexpr uint16_t kPlayerInfoUpdated = 0;
constexpr uint16_t kPlayerInfoUpdateFailed = 1;

class IUpdatePlayerInfoProtocolEvent {
 public:
  virtual void OnPlayerInfoUpdated() = 0;                                              // 0
  virtual void OnPlayerInfoUpdateFailed(uint16_t result, const wchar_t* message) = 0;  // 1
};

// The whole body of a profile update of one part. False when the profile has no record,
// or the part's block is unusable (negative length, or no bytes behind a positive one).
// A part without a section (an unknown part, part 3 without store or property) gives the
// single count byte 0.
bool BuildPlayerInfoBody(IUserProfile& profile, IUserPropertyStore* store, uint8_t part,
                         std::vector<uint8_t>& body);

class CUpdatePlayerInfoProtocol
    : public Client::Protocol::CProtocolBase<CUpdatePlayerInfoProtocol,
                                             IUpdatePlayerInfoProtocolEvent> {
 public:
  CUpdatePlayerInfoProtocol();

  bool SendPlayerState(uint8_t value, uint32_t data);
  // False for a null profile, when detached or not connected, or when the body cannot be built.
  bool SendPlayerInfo(IUserProfile* profile, IUserPropertyStore* store, uint8_t part);

 private:
  void OnAnswer(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
