// The room configuration XML that the host passes when it opens a room.
#include <string>

#include "FuzzInput.h"
#include "room/model/RoomConfig.h"

using namespace Ombra::Client::Lobby::Room::Refactoring;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RoomConfig config;
  if (ParseRoomConfig(text.c_str(), &config) && config.HasGroup)
    FUZZ_CHECK(!config.GroupId.empty());
  return 0;
}
