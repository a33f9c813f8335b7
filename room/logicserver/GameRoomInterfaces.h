// The game room as the host and the room's processors see it, and the small framework
// through which the room hands its parts to its processors: one aware interface per part,
// the processor interface and the room's events.
//
// Lifetime: the room manager owns every room. An IGameRoom* that the host received with
// IRoomManagerEvent::OnRoomOpened stays valid until the room reports OnRoomClosed (or
// OnRoomEnterFailed) to its handlers; the manager deletes it later through a deferred
// callback, and never before the room's handlers were told. Players and tables of the room
// (GetSelfPlayer, FindPlayer, GetTable and the visitors) end earlier: at every
// AttachLogicServer, which resets the room data. That happens on the first attach and again
// when the room is re-entered after its logic server was lost (after OnRoomDisconnected);
// keep session ids and table numbers across those points, not pointers.
//
// Thread: the host's UI thread only. Cross-module interfaces: fixed slot order, no virtual
// destructor; the room creates and destroys its parts.
#pragma once

#include <cstdint>

#include "room/logicserver/LogicServerInterfaces.h"
#include "room/logicserver/IGame.h"
#include "room/model/IRoomData.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Utility {

class ISensitiveWordsFilterAware {
 public:
  virtual void SetSensitiveWordsFilter(ISensitiveWordsFilter* filter) = 0;  // 0
};

}  // namespace Utility

namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::ILogicServer;
using LogicServer::ILogicServerEvent;

class IGameRoom;
// Defined with the processors that implement them.
class IRoomDataUpdateProcessor;
class IGameRuleProcessor;

class IGameRoomAware {
 public:
  virtual void SetGameRoom(IGameRoom* room) = 0;  // 0
};

class IGameAware {
 public:
  virtual void SetGame(IGame* game) = 0;  // 0
};

class ILogicServerAware {
 public:
  virtual void SetLogicServer(ILogicServer* server) = 0;  // 0
};

// Every processor of a room. Processors act on the logic server's traffic only while
// enabled; the room enables them while it is entered.
class IRoomProcessor : public IGameRoomAware {
 public:
  virtual void Enable() = 0;   // 1
  virtual void Disable() = 0;  // 2
};

class IRoomProcessorVisitor {
 public:
  virtual bool Visit(IRoomProcessor* processor) = 0;  // 0: false stops the walk
};

// The extra data of an accepted enter answer; valid only during OnRoomEntered.
class IEnterRoomData {
 public:
  virtual bool HasBlocks() = 0;            // 0
  virtual const uint8_t* GetBlock1() = 0;  // 1: 16 bytes
  virtual const uint8_t* GetBlock2() = 0;  // 2: 16 bytes
};

// Fired by a room to its handlers (the room manager among them).
class IGameRoomEvent {
 public:
  virtual void OnRoomEntered(IGameRoom* room, IEnterRoomData* data) = 0;  // 0
  // result and UTF-8 text are the server's refusal, valid only during the call.
  virtual void OnRoomEnterFailed(IGameRoom* room, int result, const char* text) = 0;  // 1
  virtual void OnRoomClosed(IGameRoom* room) = 0;                                     // 2
  virtual void OnRoomDisconnected(IGameRoom* room) = 0;                               // 3
};

// Room states of IGameRoom::GetState.
enum GameRoomState : int {
  kRoomIdle = 0,
  kRoomEntering = 1,  // the enter request was sent
  kRoomEntered = 2,
};

// Slots 0-37 are the room data's (IModifiableRoomData).
class IGameRoom : public IModifiableRoomData {
 public:
  virtual void AddEventHandler(IGameRoomEvent* handler, int group) = 0;  // 38
  virtual void RemoveEventHandler(IGameRoomEvent* handler) = 0;          // 39
  virtual bool AttachLogicServer(ILogicServer* server) = 0;              // 40
  virtual void Close() = 0;                                              // 41
  virtual int GetState() = 0;                                            // 42
  virtual IRoomDataUpdateProcessor* GetRoomDataUpdateProcessor() = 0;    // 43: null when none
  virtual IGameRuleProcessor* GetGameRuleProcessor() = 0;                // 44: null when none
  // A processor of the host's: it gets the room's parts (those of the aware interfaces it
  // implements; it must be built with this module's compiler, which finds them) and is
  // visited with the room's own. The room does not own it; remove it before destroying it.
  virtual void AddProcessor(IRoomProcessor* processor) = 0;          // 45
  virtual int RemoveProcessor(IRoomProcessor* processor) = 0;        // 46: 1 removed, 0 not there
  virtual void VisitProcessors(IRoomProcessorVisitor* visitor) = 0;  // 47
  virtual IModifiableRoomData* GetRoomData() = 0;                    // 48
};

// What the basic rule processor tells its room (the room is its only handler).
class IBasicRoomRuleEvent {
 public:
  virtual void OnEnterRoomSucceeded(IGameRoom* room, IEnterRoomData* data) = 0;       // 0
  virtual void OnEnterRoomFailed(IGameRoom* room, int result, const char* text) = 0;  // 1
  virtual void OnRoomLeft(IGameRoom* room) = 0;                                       // 2
  virtual void OnLogicServerLost(IGameRoom* room) = 0;                                // 3
};

class IBasicRoomRuleProcessor : public IRoomProcessor {
 public:
  virtual void AddEventHandler(IBasicRoomRuleEvent* handler) = 0;     // 3
  virtual void RemoveEventHandler(IBasicRoomRuleEvent* handler) = 0;  // 4
};

// Handlers of the direct-message processor: no event of this system reaches them.
class IDirectMessageEvent {};

class IDirectMessageProcessor : public IRoomProcessor {
 public:
  virtual void AddEventHandler(IDirectMessageEvent* handler, int group) = 0;  // 3
  virtual void RemoveEventHandler(IDirectMessageEvent* handler) = 0;          // 4
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
