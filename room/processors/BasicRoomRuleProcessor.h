// CBasicRoomRuleProcessor: enters and leaves its room on the logic server and tells the
// room how that went (IBasicRoomRuleEvent; the room is its only handler). It fills the
// room data from an accepted enter answer (tables, then the local player). Embedded in the
// game room (MakeBasicRoomRuleProcessor) and destroyed with it; UI thread only.
#pragma once

#include <cstdint>

#include "room/logicserver/AwareBases.h"
#include "room/processors/EnterLeaveRoomProtocol.h"
#include "room/processors/RoomProcessors.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::IEnterRoomProtocolEvent;

// The extra data of an accepted enter answer, alive only during the success report.
class CEnterRoomData final : public IEnterRoomData {
 public:
  CEnterRoomData(uint32_t flags, const uint8_t* block1, const uint8_t* block2)
      : m_flags(flags), m_block1(block1), m_block2(block2) {}
  bool HasBlocks() override { return (m_flags & LogicServer::Protocol::kEnterFlagHasBlocks) != 0; }
  const uint8_t* GetBlock1() override { return m_block1; }
  const uint8_t* GetBlock2() override { return m_block2; }

 private:
  uint32_t m_flags;
  const uint8_t* m_block1;  // 16 bytes, the answer's
  const uint8_t* m_block2;
};

class CBasicRoomRuleProcessor : public TRoomProcessorBase<IRoomEntryProcessor>,
                                public CRoomDataModifierBase,
                                public CLogicServerAwareBase,
                                public CGameAwareBase,
                                public IEnterRoomProtocolEvent {
 public:
  explicit CBasicRoomRuleProcessor(int roomId);
  ~CBasicRoomRuleProcessor();
  CBasicRoomRuleProcessor(const CBasicRoomRuleProcessor&) = delete;
  CBasicRoomRuleProcessor& operator=(const CBasicRoomRuleProcessor&) = delete;

  void AddEventHandler(IBasicRoomRuleEvent* handler) override { m_handlers.Add(handler); }
  void RemoveEventHandler(IBasicRoomRuleEvent* handler) override { m_handlers.Remove(handler); }

  // IRoomEntryProcessor
  bool EnterRoom(IUserProfile* profile) override;
  void LeaveRoom() override;

  // IEnterRoomProtocolEvent
  void OnEnterRoomAccepted(int firstTableNo, int lastTableNo, const PlayerRecord* self,
                           uint32_t flags, const uint8_t* block1, const uint8_t* block2) override;
  void OnEnterRoomRefused(uint16_t result, const char* text) override;

  // ILogicServerEvent: the own server closed.
  void OnLogicServerClosed(ILogicServer* server, int code) override;

 private:
  Utility::TListenerRegistry<IBasicRoomRuleEvent> m_handlers;  // the room
  LogicServer::Protocol::CEnterLeaveRoomProtocol m_protocol;
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
