// The fixture of the connection tests: a golden user, recorded events, short time-outs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/logicserver/LogicServer.h"
#include "tests/logicserver/FakeUser.h"
#include "tests/logicserver/LoopbackTools.h"
#include "tests/logicserver/RecordingEvents.h"
#include "tests/peers/logicserver/LogicServerPeer.h"

namespace Ombra {
namespace Client {
namespace Testing {

using namespace Lobby::LogicServer;
using Peers::LogicServerPeer;
using Peers::PeerFrame;

// Passed to every server as its id.
inline constexpr int kServerId = 7;
// Default limit in milliseconds for WaitForEvents.
inline constexpr uint64_t kWaitMs = 10000;

// Connect and login give up after 400 ms and heartbeats come every 300 ms, so time-out paths
// finish within a test.
inline LogicServerTimeouts ShortTimeouts() {
  LogicServerTimeouts timeouts;
  timeouts.connectMs = 400;
  timeouts.loginMs = 400;
  timeouts.heartBeatPeriodMs = 300;
  return timeouts;
}

// Counts the frames carrying command, e.g. how many heartbeats a peer received.
inline size_t CountCommand(const std::vector<PeerFrame>& frames, uint16_t command) {
  size_t count = 0;
  for (const PeerFrame& frame : frames) count += frame.command == command ? 1 : 0;
  return count;
}

class LogicServerTest : public ::testing::Test {
 protected:
  // The server gets pointers into user's identity, profile and store, so it must be destroyed
  // before the fixture; events is added as a handler, so every server event lands in events.log.
  std::unique_ptr<CLogicServer> MakeServer(uint16_t port, const LogicServerTimeouts& timeouts = ShortTimeouts()) {
    std::unique_ptr<CLogicServer> server(new CLogicServer(kServerId, L"127.0.0.1", port, &user.identity,
                                                          &user.profile, GoldenUser::kLoginValue1, &user.store,
                                                          GoldenUser::kLoginValue2, timeouts));
    server->AddEventHandler(&events);
    return server;
  }
  // Pumps until events.log holds at least count entries, giving up after timeoutMs.
  bool WaitForEvents(size_t count, uint64_t timeoutMs = kWaitMs) {
    return PumpUntil([&] { return events.log.size() >= count; }, timeoutMs);
  }

  GoldenUser user;
  ServerEvents events;
};

typedef std::vector<std::string> Log;


// The walks use the fixed fallback ports 443, 80 and 8000 of 127.0.0.1.
class PortWalkTest : public LogicServerTest {
 protected:
  FixedPortLock lock;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
