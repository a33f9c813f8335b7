// IGame and IGameEvent: the game program of one room as the room's processors see it. The
// room owns its game; processors borrow it (through IGameAware) and hear its events through
// IGameEvent, which they register with AddEventHandler and remove before they go.
// UI thread only. Cross-module interfaces: fixed slot order, no virtual destructor.
#pragma once

#include <cstdint>

#include "room/model/IPlayer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class IGameRoom;

// Raised by the game; the first argument is the game's room (null when it has none).
class IGameEvent {
 public:
  virtual void OnGameReady(IGameRoom* room) = 0;        // 0
  virtual void OnGameStartFailed(IGameRoom* room) = 0;  // 1
  virtual void OnGameNotice(IGameRoom* room) = 0;       // 2
  virtual void OnGameStopped(IGameRoom* room) = 0;      // 3
  virtual void OnGameExited(IGameRoom* room) = 0;       // 4
  // The whole message, 16-byte header first; valid only during the call.
  virtual void OnGameMessage(IGameRoom* room, const uint8_t* message) = 0;  // 5
  virtual void OnStartInfoSent(IGameRoom* room) = 0;                        // 6
};

class IGame {
 public:
  virtual void AddEventHandler(IGameEvent* handler) = 0;                                      // 0
  virtual void RemoveEventHandler(IGameEvent* handler) = 0;                                   // 1
  virtual bool Start() = 0;                                                                   // 2
  virtual void Stop() = 0;                                                                    // 3
  virtual bool SendGameMessage(int id, const void* body, uint32_t length) = 0;                // 4
  virtual void Close() = 0;                                                                   // 5
  virtual void SetTitle(const wchar_t* title) = 0;                                            // 6
  virtual bool IsStarted() = 0;                                                               // 7
  virtual bool SendStartInfo(const uint8_t tableBlock[56], IPlayer* self, uint8_t mode) = 0;  // 8
  virtual bool SendPlayerList(IPlayer** players, uint32_t count) = 0;                         // 9
  virtual bool SendRecord201(IPlayer* player) = 0;                                            // 10
  virtual bool SendValue203(uint32_t value) = 0;                                              // 11
  virtual bool SendValue301(uint32_t value) = 0;                                              // 12
  virtual bool SendValue302(uint32_t value) = 0;                                              // 13
  virtual bool SendRecord701(IPlayer* player) = 0;                                            // 14
  virtual bool SendValue702(uint32_t value) = 0;                                              // 15
  virtual bool SendSignal103() = 0;                                                           // 16
  virtual bool SendValue202(uint32_t value) = 0;                                              // 17
  virtual bool SendSignal401() = 0;                                                           // 18
  virtual bool SendSignal402() = 0;                                                           // 19
  virtual bool SendValueText005(uint32_t value, const wchar_t* text) = 0;                     // 20
  virtual bool EndGame(uint32_t value, uint16_t code, const wchar_t* text) = 0;               // 21
  virtual bool SendText801(const wchar_t* text) = 0;                                          // 22
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
