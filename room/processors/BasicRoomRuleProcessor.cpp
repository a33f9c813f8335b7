/*
 * Carries the room's entry business between the room and its enter/leave protocol. The constructor
 * hooks the embedded protocol in both directions. EnterRoom and LeaveRoom send through it once a
 * logic server and room data are set. The protocol's answer callbacks update the room data and
 * pass the outcome on to the registered IBasicRoomRuleEvent handlers.
 */
#include "room/processors/BasicRoomRuleProcessor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CBasicRoomRuleProcessor::CBasicRoomRuleProcessor(int roomId) : m_protocol(roomId) {
  RegisterProtocol(&m_protocol);
  m_protocol.AddEventHandler(this);
}

CBasicRoomRuleProcessor::~CBasicRoomRuleProcessor() { m_protocol.RemoveEventHandler(this); }

std::unique_ptr<IRoomEntryProcessor> MakeBasicRoomRuleProcessor(int roomId) {
  return std::make_unique<CBasicRoomRuleProcessor>(roomId);
}

bool CBasicRoomRuleProcessor::EnterRoom(IUserProfile* profile) {
  if (GetLogicServer() == nullptr || GetModifiableRoomData() == nullptr) return false;
  return m_protocol.SendEnterRoom(profile);
}

void CBasicRoomRuleProcessor::LeaveRoom() {
  if (GetLogicServer() != nullptr && GetModifiableRoomData() != nullptr) m_protocol.SendLeaveRoom();
  // The left report goes out even when no leave request could be sent, for example with no logic
  // server set.
  if (IGameRoom* room = GetGameRoom()) m_handlers.Fire(&IBasicRoomRuleEvent::OnRoomLeft, room);
  if (IGame* game = GetGame()) {
    if (game->IsStarted()) game->Close();
  }
}

void CBasicRoomRuleProcessor::OnEnterRoomAccepted(int firstTableNo, int lastTableNo,
                                                  const PlayerRecord* self, uint32_t flags,
                                                  const uint8_t* block1, const uint8_t* block2) {
  if (IModifiableRoomData* roomData = GetModifiableRoomData()) {
    // Tables are created before the local player is added; the player record and blocks point into
    // the protocol's decoded answer and are used only within this call.
    roomData->CreateTables(firstTableNo, lastTableNo);
    roomData->AddOrUpdatePlayer(self);
  }
  if (IGameRoom* room = GetGameRoom()) {
    // data lives on the stack, so a handler must not keep the IEnterRoomData pointer past the
    // call.
    CEnterRoomData data(flags, block1, block2);
    m_handlers.Fire(&IBasicRoomRuleEvent::OnEnterRoomSucceeded, room,
                    static_cast<IEnterRoomData*>(&data));
  }
}

void CBasicRoomRuleProcessor::OnEnterRoomRefused(uint16_t result, const char* text) {
  if (IGameRoom* room = GetGameRoom()) {
    m_handlers.Fire(&IBasicRoomRuleEvent::OnEnterRoomFailed, room, static_cast<int>(result), text);
  }
}

void CBasicRoomRuleProcessor::OnLogicServerClosed(ILogicServer* server, int code) {
  // Closures of other servers are ignored; the base class is updated before the room hears of the
  // loss.
  if (!IsOwnServer(server)) return;
  CLogicServerAwareBase::OnLogicServerClosed(server, code);
  if (IGameRoom* room = GetGameRoom())
    m_handlers.Fire(&IBasicRoomRuleEvent::OnLogicServerLost, room);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
