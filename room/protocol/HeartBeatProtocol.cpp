/*
 * Builds the heartbeat request, a one-byte body of zero, in a packet sized exactly for it, and
 * sends it under the heartbeat command.
 */
#include "room/protocol/HeartBeatProtocol.h"

#include "room/protocol/Commands.h"
#include "room/protocol/OutgoingPacket.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

namespace {
constexpr uint32_t kHeartBeatBodyLength = 1;
constexpr uint8_t kHeartBeatBody = 0;
}  // namespace

void CHeartBeatProtocol::SendPeriodic() {
  // The periodic base records this call as a send even when skipped, so the next try comes about
  // one period later.
  if (!CanSend()) return;
  Client::Protocol::COutgoingPacket packet(GetConnection(), kHeartBeatBodyLength);
  packet.Writer().WriteU8(kHeartBeatBody);
  packet.Send(Client::Protocol::kCmdHeartBeat);
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
