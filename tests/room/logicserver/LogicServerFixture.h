// The fixture of the connection tests: a golden user, recorded events, short time-outs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/logicserver/LogicServer.h"
#include "tests/room/protocol/FakeUser.h"
#include "tests/room/logicserver/LoopbackTools.h"
#include "tests/room/logicserver/RecordingEvents.h"
#include "tests/peers/logicserver/LogicServerPeer.h"

namespace Ombra {
namespace Client {
namespace Testing {

using namespace Lobby::LogicServer;
using Peers::LogicServerPeer;
using Peers::PeerFrame;

inline constexpr int kServerId = 7;
// The tests' hang guard: the longest wait, a walk of four ports with time-outs of kExpiringMs,
// takes about 2 s on an idle machine.
inline constexpr uint64_t kWaitMs = 30000;

// For tests that expect answers: time-outs that are hang guards (tests/support/HangGuard.h), so
// that a loaded machine does not hit them, and a quick heartbeat.
inline LogicServerTimeouts ShortTimeouts() {
  LogicServerTimeouts timeouts;
  timeouts.connectMs = Ombra::TestSupport::HangGuardMs(5000);
  timeouts.loginMs = Ombra::TestSupport::HangGuardMs(5000);
  timeouts.heartBeatPeriodMs = 300;
  return timeouts;
}

// For tests of one time-out: that one short, the other as in ShortTimeouts.
inline constexpr uint32_t kExpiringMs = 400;
inline LogicServerTimeouts ConnectExpiring() {
  LogicServerTimeouts timeouts = ShortTimeouts();
  timeouts.connectMs = kExpiringMs;
  return timeouts;
}
inline LogicServerTimeouts LoginExpiring() {
  LogicServerTimeouts timeouts = ShortTimeouts();
  timeouts.loginMs = kExpiringMs;
  return timeouts;
}

inline size_t CountCommand(const std::vector<PeerFrame>& frames, uint16_t command) {
  size_t count = 0;
  for (const PeerFrame& frame : frames) count += frame.command == command ? 1 : 0;
  return count;
}

// Scripts the peer to accept one login and keep the connection until the client closes it,
// and starts it.
inline void ServeOneLogin(LogicServerPeer& peer) {
  peer.Accept().Expect(0x2001).Push(0x2001, AcceptedAnswer()).WaitClosed();
  peer.Start();
}

class LogicServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<CLogicServer> MakeServer(uint16_t port,
                                           const LogicServerTimeouts& timeouts = ShortTimeouts()) {
    std::unique_ptr<CLogicServer> server(new CLogicServer(
        kServerId, hostText.c_str(), port, &user.identity, &user.profile, GoldenUser::kLoginValue1,
        &user.store, GoldenUser::kLoginValue2, timeouts));
    server->AddEventHandler(&events);
    return server;
  }
  // Connects to the port and waits for the first report (ready, when the peer serves a login).
  std::unique_ptr<CLogicServer> LogIn(uint16_t port,
                                      const LogicServerTimeouts& timeouts = ShortTimeouts()) {
    std::unique_ptr<CLogicServer> server = MakeServer(port, timeouts);
    EXPECT_TRUE(server->ConnectNext());
    EXPECT_TRUE(WaitForEvents(1));
    return server;
  }
  bool WaitForEvents(size_t count, uint64_t timeoutMs = kWaitMs) {
    return PumpUntil([&] { return events.log.size() >= count; }, timeoutMs);
  }

  GoldenUser user;
  ServerEvents events;
  // The server's address, where its peers listen; the server borrows the text.
  uint32_t host = INADDR_LOOPBACK;
  std::wstring hostText = HostText(INADDR_LOOPBACK);
};

typedef std::vector<std::string> Log;

// The walks use the fixed fallback ports 443, 80 and 8000, on an address of the process's own.
class PortWalkTest : public LogicServerTest {
 protected:
  void SetUp() override {
    const LoopbackHostPick& pick = PrivateLoopbackHost();
    ASSERT_NE(pick.host, 0u) << pick.failure;
    host = pick.host;
    hostText = HostText(host);
  }
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
