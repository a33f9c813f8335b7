// CHeartBeatProtocol: keeps a logged-in logic-server connection alive by sending command
// 0x2105 (a body of one zero byte) every period. The server answers nothing, so no command
// is registered. Owned by one logic-server connection, started after an accepted login and
// stopped before the connection goes; UI thread only.
#pragma once

#include <cstdint>

#include "room/protocol/PeriodicalProtocolBase.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

// The heartbeat has no events.
class IHeartBeatProtocolEvent {};

// Period of the heartbeat, ms.
constexpr uint32_t kHeartBeatPeriodMs = 30000;

class CHeartBeatProtocol
    : public Client::Protocol::PeriodicalProtocolBase<CHeartBeatProtocol, IHeartBeatProtocolEvent> {
 public:
  // The heartbeat request; skipped silently when the connection cannot send.
  void SendPeriodic() override;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
