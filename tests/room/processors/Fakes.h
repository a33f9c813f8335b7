// The shared stand-ins and wire builders as the room-event tests use them, and the id of the
// local user they play.
#pragma once

#include "tests/support/FakeGameRoom.h"
#include "tests/support/HostUser.h"
#include "tests/support/FakeLogicServer.h"
#include "tests/support/RoomEventWire.h"

namespace RoomEventsTest {

using namespace Ombra::Client::Lobby::Room::Refactoring;
namespace LS = Ombra::Client::Lobby::LogicServer;
namespace Net = Ombra::Client::Utility;
namespace Proto = Ombra::Client::Protocol;
using namespace Ombra::TestSupport;

constexpr int kSelfUserId = 5000;

}  // namespace RoomEventsTest
