/*
 * Implements CGameRoom's wiring and entry life cycle. The constructor gathers the room's own
 * processors in a fixed order, then hands each one the room, the game if the parts have one, and
 * the Utility module's word filter. AttachLogicServer hands out room data and the server, then
 * asks the basic processor to enter. The basic processor's outcome events set the state. Success
 * enables every processor; refusal, leaving or losing the server disables them and clears the
 * server before the host's handlers hear of it. Loops over processors run on a copy, so a callback
 * that adds or removes one does not break the walk.
 */
#include "room/manager/GameRoom.h"

#include <algorithm>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// Which aware interfaces a processor implements. The room's own processors and those the
// host adds are built with this module's compiler, so the cross-cast finds them.
template <class TAware>
TAware* AwareOf(IRoomProcessor* processor) {
  // Null when the processor does not implement TAware, so every caller's check simply skips that
  // processor.
  return dynamic_cast<TAware*>(processor);
}

std::unique_ptr<IGameRoomParts> MakeParts(GameRoomPartsMaker makeParts, int roomId) {
  return makeParts != nullptr ? makeParts(roomId) : nullptr;
}

}  // namespace

CGameRoom::CGameRoom(int serverId, int roomId, uint16_t kind, IUserIdentity* identity,
                     IUserProfile* profile, const char* configXml, GameRoomPartsMaker makeParts)
    : m_profile(profile),
      m_roomData(serverId, roomId, kind, identity, profile, configXml),
      m_parts(MakeParts(makeParts, roomId)),
      m_basic(MakeBasicRoomRuleProcessor(roomId)),
      m_directMessage(roomId),
      m_utility(Utility::kUtilityModuleName) {
  // A room without parts, or parts without a game, gives no game the room.
  if (m_parts && m_parts->GetGameAsRoomAware() != nullptr)
    m_parts->GetGameAsRoomAware()->SetGameRoom(this);

  // Null entries, from a room without parts, are dropped below. This order becomes the order of
  // every later visit, enable and server hand-out.
  IRoomProcessor* const own[] = {
      m_basic.get(),
      m_parts ? m_parts->GetRoomDataUpdateProcessor() : nullptr,
      m_parts ? m_parts->GetGameRuleProcessor() : nullptr,
      &m_directMessage,
      m_parts ? m_parts->GetTalkProcessor() : nullptr,
  };
  for (IRoomProcessor* processor : own) {
    if (processor != nullptr) m_processors.push_back(processor);
  }
  // Every processor gets the room; only a room whose parts provide a game hands that game out.
  for (IRoomProcessor* processor : m_processors) processor->SetGameRoom(this);
  if (IGame* game = Game()) {
    for (IRoomProcessor* processor : m_processors) {
      if (IGameAware* aware = AwareOf<IGameAware>(processor)) aware->SetGame(game);
    }
  }

  // With no getter exported, or a getter returning null, no processor is given a filter.
  if (Utility::GetSensitiveWordsFilterFunction getFilter = m_utility.GetSensitiveWordsFilter()) {
    m_filter = getFilter();
  }
  if (m_filter != nullptr) {
    for (IRoomProcessor* processor : m_processors) {
      if (auto* aware = AwareOf<Utility::ISensitiveWordsFilterAware>(processor))
        aware->SetSensitiveWordsFilter(m_filter);
    }
  }

  // The room learns the entry outcomes from the basic processor; the destructor removes this
  // handler before detaching.
  m_basic->AddEventHandler(this);
}

CGameRoom::~CGameRoom() {
  m_basic->RemoveEventHandler(this);
  // The room is closed before it is deleted, so no processor holds a server any more; a
  // room deleted while attached still unregisters here, with its server alive.
  DetachLogicServer();
}

bool CGameRoom::AttachLogicServer(ILogicServer* server) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (server == nullptr) return false;
  m_server = server;
  // The config is reloaded and the session id taken from the server before any processor sees the
  // room data.
  m_roomData.ReloadConfig();
  m_roomData.SetSessionId(static_cast<int>(server->GetSessionId()));
  const std::vector<IRoomProcessor*> processors(m_processors);
  for (IRoomProcessor* processor : processors) {
    if (IRoomDataAware* aware = AwareOf<IRoomDataAware>(processor)) aware->SetRoomData(&m_roomData);
    if (IRoomDataModifier* modifier = AwareOf<IRoomDataModifier>(processor))
      modifier->SetModifiableRoomData(&m_roomData);
  }
  // A second pass, so every processor already has the room data before any one gets the server.
  for (IRoomProcessor* processor : processors) {
    if (ILogicServerAware* aware = AwareOf<ILogicServerAware>(processor))
      aware->SetLogicServer(server);
  }
  if (m_parts && m_parts->GetGameAsRoomDataAware() != nullptr)
    m_parts->GetGameAsRoomDataAware()->SetRoomData(&m_roomData);
  // Set before EnterRoom, so an outcome reported from inside that call still overwrites it. The
  // attach result is EnterRoom's result.
  m_state = kRoomEntering;
  return m_basic->EnterRoom(m_profile);
}

void CGameRoom::Close() {
  OMBRA_ASSERT_THREAD(m_thread);
  // An idle room has no entry to leave, so it reports itself closed at once; otherwise the basic
  // processor leaves and its OnRoomLeft follows.
  if (m_state != kRoomIdle) {
    m_basic->LeaveRoom();
  } else {
    OnRoomLeft(this);
  }
}

IRoomDataUpdateProcessor* CGameRoom::GetRoomDataUpdateProcessor() {
  return m_parts ? m_parts->GetRoomDataUpdateInterface() : nullptr;
}

IGameRuleProcessor* CGameRoom::GetGameRuleProcessor() {
  return m_parts ? m_parts->GetGameRuleInterface() : nullptr;
}

void CGameRoom::AddProcessor(IRoomProcessor* processor) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (processor == nullptr) return;
  // A processor added twice is handed its parts again but listed once; it gets the server only
  // while one is attached.
  HandProcessorItsParts(processor);
  if (std::find(m_processors.begin(), m_processors.end(), processor) == m_processors.end()) {
    m_processors.push_back(processor);
  }
}

void CGameRoom::HandProcessorItsParts(IRoomProcessor* processor) {
  processor->SetGameRoom(this);
  if (IGame* game = Game()) {
    if (IGameAware* aware = AwareOf<IGameAware>(processor)) aware->SetGame(game);
  }
  if (IRoomDataAware* aware = AwareOf<IRoomDataAware>(processor)) aware->SetRoomData(&m_roomData);
  if (IRoomDataModifier* modifier = AwareOf<IRoomDataModifier>(processor))
    modifier->SetModifiableRoomData(&m_roomData);
  if (m_filter != nullptr) {
    if (auto* aware = AwareOf<Utility::ISensitiveWordsFilterAware>(processor))
      aware->SetSensitiveWordsFilter(m_filter);
  }
  if (m_server != nullptr) {
    if (ILogicServerAware* aware = AwareOf<ILogicServerAware>(processor))
      aware->SetLogicServer(m_server);
  }
}

int CGameRoom::RemoveProcessor(IRoomProcessor* processor) {
  OMBRA_ASSERT_THREAD(m_thread);
  const auto found = std::find(m_processors.begin(), m_processors.end(), processor);
  // Returns 1 when removed, 0 for null or a processor not listed; a removed processor keeps
  // whatever server it was given.
  if (processor == nullptr || found == m_processors.end()) return 0;
  m_processors.erase(found);
  return 1;
}

void CGameRoom::VisitProcessors(IRoomProcessorVisitor* visitor) {
  if (visitor == nullptr) return;
  const std::vector<IRoomProcessor*> processors(m_processors);
  for (IRoomProcessor* processor : processors) {
    // A processor removed by an earlier visit is skipped.
    if (std::find(m_processors.begin(), m_processors.end(), processor) == m_processors.end())
      continue;
    // A visitor returning false ends the walk.
    if (!visitor->Visit(processor)) return;
  }
}

void CGameRoom::EnableProcessors(bool enable) {
  const std::vector<IRoomProcessor*> processors(m_processors);
  for (IRoomProcessor* processor : processors) {
    if (enable) {
      processor->Enable();
    } else {
      processor->Disable();
    }
  }
}

void CGameRoom::DetachLogicServer() {
  // Cleared on the room first, so GetLogicServer is null while the processors are cleared.
  m_server = nullptr;
  const std::vector<IRoomProcessor*> processors(m_processors);
  for (IRoomProcessor* processor : processors) {
    if (ILogicServerAware* aware = AwareOf<ILogicServerAware>(processor))
      aware->SetLogicServer(nullptr);
  }
}

void CGameRoom::OnEnterRoomSucceeded(IGameRoom*, IEnterRoomData* data) {
  m_state = kRoomEntered;
  EnableProcessors(true);
  // Handlers are told only after every processor is enabled.
  m_handlers.Fire(&IGameRoomEvent::OnRoomEntered, static_cast<IGameRoom*>(this), data);
}

void CGameRoom::OnEnterRoomFailed(IGameRoom*, int result, const char* text) {
  m_state = kRoomIdle;
  EnableProcessors(false);
  DetachLogicServer();
  m_handlers.Fire(&IGameRoomEvent::OnRoomEnterFailed, static_cast<IGameRoom*>(this), result, text);
}

void CGameRoom::OnRoomLeft(IGameRoom*) {
  m_state = kRoomIdle;
  EnableProcessors(false);
  DetachLogicServer();
  m_handlers.Fire(&IGameRoomEvent::OnRoomClosed, static_cast<IGameRoom*>(this));
}

void CGameRoom::OnLogicServerLost(IGameRoom*) {
  m_state = kRoomIdle;
  IPlayer* self = m_roomData.GetSelfPlayer();
  // Only a player seated at a table stops a running game and is marked disconnected; this happens
  // before processors are disabled and the handlers hear of the loss.
  if (self != nullptr && self->GetTableNo() != kNoTable) {
    if (IGame* game = Game()) {
      if (game->IsStarted()) game->Stop();
    }
    self->SetDisconnected();
  }
  EnableProcessors(false);
  DetachLogicServer();
  m_handlers.Fire(&IGameRoomEvent::OnRoomDisconnected, static_cast<IGameRoom*>(this));
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
