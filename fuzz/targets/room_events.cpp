// Room events (0x2106 bodies): the decoder keeps its count within the slots and the bytes.
#include <cstring>
#include <cwchar>
#include <memory>

#include "FuzzInput.h"
#include "room/processors/RoomEventProtocol.h"

using namespace Ombra::Client::Lobby::LogicServer::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A few slots as well as the protocol's own count, so "count above capacity" is reached.
  static const int kCapacities[] = {kMaxRoomEventsPerPacket, 3};
  static std::unique_ptr<RoomEvent[]> slots(new RoomEvent[kMaxRoomEventsPerPacket]);
  const LocalDate today = {2024, 6, 15};
  for (int capacity : kCapacities) {
    Ombra::Client::Utility::CPacketReader body(data, size);
    const int count = DecodeRoomEvents(body, OmbraFuzz::kRoomId, slots.get(), capacity, today);
    FUZZ_CHECK(count >= -1 && count <= capacity);
    FUZZ_CHECK(body.GetPosition() <= size);
    for (int i = 0; i < count; ++i) {
      FUZZ_CHECK(slots[i].Type >= 1 && slots[i].Type <= kLastEventType);
      if (slots[i].Type == kEventLeaveTable && slots[i].Fields.Text != nullptr) {
        (void)std::wcslen(slots[i].Fields.Text);
      }
    }
  }
  return 0;
}
