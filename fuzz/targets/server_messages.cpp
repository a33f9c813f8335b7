// What a logic server sends the connection itself: direct messages (0x2300, by their pure
// decoder) and the answer to a player-information update (0x2003, through the protocol's
// receive path with a frame header, as the connection delivers it). The first byte picks.
#include <cstring>
#include <string>

#include "FuzzInput.h"

#include "room/logicserver/DirectMessageProtocol.h"
#include "room/logicserver/UpdatePlayerInfoProtocol.h"

using namespace Ombra::Client::Lobby::LogicServer::Protocol;

namespace {

// The frame header of the Network stand-in: 24 bytes, command id little-endian at offset 6.
constexpr size_t kHeaderBytes = 24;

class Answers : public IUpdatePlayerInfoProtocolEvent {
 public:
  void OnPlayerInfoUpdated() override { ++answers; }
  void OnPlayerInfoUpdateFailed(uint16_t, const wchar_t* message) override {
    ++answers;
    if (message != nullptr) messageLength = std::wcslen(message);
  }
  int answers = 0;
  size_t messageLength = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 2, &in)) return 0;
  const uint32_t length = static_cast<uint32_t>(in.size);
  if (in.choice == 0) {
    const DirectMessage message = DecodeDirectMessage(in.data, length);
    FUZZ_CHECK(message.text1.size() + message.text2.size() <= length);
    FUZZ_CHECK(message.hasText1 || message.text1.empty());
    return 0;
  }
  uint8_t header[kHeaderBytes] = {};
  header[Ombra::Client::Protocol::kHeaderCommandOffset] =
      static_cast<uint8_t>(Ombra::Client::Protocol::kCmdUpdatePlayerInfo & 0xFF);
  header[Ombra::Client::Protocol::kHeaderCommandOffset + 1] =
      static_cast<uint8_t>(Ombra::Client::Protocol::kCmdUpdatePlayerInfo >> 8);
  CUpdatePlayerInfoProtocol protocol;
  Answers answers;
  protocol.AddEventHandler(&answers);
  protocol.OnReceive(header, in.data, length);
  FUZZ_CHECK(answers.answers <= 1);
  FUZZ_CHECK(answers.messageLength <= length);
  protocol.RemoveEventHandler(&answers);
  return 0;
}
