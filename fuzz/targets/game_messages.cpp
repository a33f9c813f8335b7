// Messages from a game program on the game channel: the 16-byte header and the bodies the
// room reads (leave, kick, talk).
#include <string>

#include "FuzzInput.h"
#include "room/game/GameMessages.h"

using namespace Ombra::Client::Lobby::Room::Refactoring;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameMessageView view;
  if (ParseGameMessage(data, size, &view)) {
    FUZZ_CHECK(view.totalSize == size && view.bodyLength + kGameHeaderSize == size);
    FUZZ_CHECK(view.bodyLength == 0 || view.body == data + kGameHeaderSize);
    GameMessageView again;
    FUZZ_CHECK(ReadGameMessage(data, &again));
    FUZZ_CHECK(again.id == view.id && again.bodyLength == view.bodyLength);
  }
  // The body readers over the whole input as a body.
  const uint32_t length = static_cast<uint32_t>(size);
  FUZZ_CHECK(ReadLeaveFlag(data, length) <= 1);
  uint32_t first = 0;
  uint32_t second = 0;
  FUZZ_CHECK(ReadKickValues(data, length, &first, &second) == (length >= 8));
  std::wstring line;
  if (ReadTalkLine(data, length, &line)) FUZZ_CHECK(line.size() <= length);
  return 0;
}
