// Sit-down and replay answers (0x2201, 0x2209): every player of an accepted answer is a
// record that decoded from the body, never a blank one for a count the bytes do not hold.
#include "FuzzInput.h"
#include "room/processors/MiniGameProtocol.h"

using namespace Ombra::Client::Lobby::LogicServer::Protocol;
using Ombra::Client::Lobby::Room::Refactoring::kPlayerRecordSize;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  TableAnswer answer;
  DecodeSeatAnswer(data, length, OmbraFuzz::kRoomId, &answer);
  FUZZ_CHECK(answer.text.size() <= length);
  // A player record takes at least its 2-byte length on the wire.
  FUZZ_CHECK(answer.records.size() * 2 <= length);
  for (const auto& record : answer.records) FUZZ_CHECK(record.Size == kPlayerRecordSize);
  return 0;
}
