// View-part snapshots (0x2104 answers): tables and players within the body.
#include "FuzzInput.h"
#include "room/processors/ViewPartProtocol.h"

using namespace Ombra::Client::Lobby::LogicServer::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const LocalDate today = {2024, 6, 15};
  Ombra::Client::Utility::CPacketReader body(data, size);
  ViewPartSnapshot snapshot;
  const bool decoded = DecodeViewPart(body, OmbraFuzz::kRoomId, snapshot, today);
  FUZZ_CHECK(body.GetPosition() <= size);
  if (decoded) {
    // Every table entry takes at least its minimum on the wire, every player at least 2 bytes.
    FUZZ_CHECK(snapshot.Tables.size() * kTableEntryMinBytes + snapshot.Players.size() * 2 <= size);
  }
  return 0;
}
