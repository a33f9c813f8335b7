// The shared stand-ins as the room-event tests and the room benchmark name them, and the id of
// the local user they play.
#pragma once

#include "tests/support/FakeGameRoom.h"
#include "tests/support/HostUser.h"
#include "tests/support/FakeLogicServer.h"

namespace RoomEventsTest {

using namespace Ombra::Client::Lobby::Room::Refactoring;
namespace LS = Ombra::Client::Lobby::LogicServer;
namespace Net = Ombra::Client::Utility;
namespace Proto = Ombra::Client::Protocol;
using Ombra::TestSupport::FakeGameRoom;
using Ombra::TestSupport::FakeIdentity;
using Ombra::TestSupport::FakeLogicServer;
using Ombra::TestSupport::FakeProfile;

constexpr int kSelfUserId = 5000;

}  // namespace RoomEventsTest
