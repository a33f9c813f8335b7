// CGame: the game program of one room. It creates the room's named shared memory through the
// Network module, starts the program of the game's Game.xml with the memory's name, watches
// the program's process on a worker thread, carries the game channel's messages both ways
// and reports to the room's processors through IGameEvent. The program's end is acted on
// only after the channel delivered every message the program wrote before it.
// Owner: the room (built and destroyed with it). Thread: the host's UI thread, which pumps
// messages; only Run executes on the watcher thread, and it only waits and posts. The process
// handle is opened, closed and cleared on the UI thread alone.
// Teardown: the channel is closed without a close message, the watcher stopped, the process
// handle closed; the program itself is left running and sees the channel close.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "room/logicserver/AwareBases.h"
#include "room/logicserver/IGame.h"
#include "room/model/IRoomData.h"
#include "utility/DllLoader.h"
#include "utility/ListenerRegistry.h"
#include "utility/NetworkModule.h"
#include "utility/ScopedHandle.h"
#include "utility/Thread.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Size of the game channel's shared memory (bytes).
constexpr uint32_t kGameChannelSize = 0x200000;
// Posted by the watcher when the program's process ended; lParam: the process handle.
constexpr UINT kGameProcessEndedMessage = 0xA59;
// Messages waiting for a starting game: at most this many, of at most this many bytes in all.
constexpr size_t kMaxPendingMessages = 256;
constexpr size_t kMaxPendingBytes = 1024 * 1024;
// The title given by SetTitle(null).
constexpr wchar_t kDefaultGameTitle[] = L"Ombra\u6E38\u620F";

enum GameState : int {
  kGameIdle = 0,
  kGameStarting = 1,  // launched; waiting for the program to open its side of the channel
  kGameRunning = 2,   // start information sent
  kGameEnded = 3,     // stopped or ended; the process may still run
};

class CGame : public IGame,
              public IRoomDataAware,
              public TGameRoomAwareBase<IGameRoomAware>,
              public Utility::ISharedMemoryListener,
              public Utility::IWorkThread,
              public Utility::ICallerThread {
 public:
  CGame();
  ~CGame();
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // IGame
  void AddEventHandler(IGameEvent* handler) override;
  void RemoveEventHandler(IGameEvent* handler) override;
  bool Start() override;
  void Stop() override;
  bool SendGameMessage(int id, const void* body, uint32_t length) override;
  void Close() override;
  void SetTitle(const wchar_t* title) override;
  bool IsStarted() override;
  bool SendStartInfo(const uint8_t tableBlock[56], IPlayer* self, uint8_t mode) override;
  bool SendPlayerList(IPlayer** players, uint32_t count) override;
  bool SendRecord201(IPlayer* player) override;
  bool SendValue203(uint32_t value) override;
  bool SendValue301(uint32_t value) override;
  bool SendValue302(uint32_t value) override;
  bool SendRecord701(IPlayer* player) override;
  bool SendValue702(uint32_t value) override;
  bool SendSignal103() override;
  bool SendValue202(uint32_t value) override;
  bool SendSignal401() override;
  bool SendSignal402() override;
  bool SendValueText005(uint32_t value, const wchar_t* text) override;
  bool EndGame(uint32_t value, uint16_t code, const wchar_t* text) override;
  bool SendText801(const wchar_t* text) override;
  // Slot 23: the channel object exists.
  virtual bool HasChannel();

  // IRoomDataAware
  void SetRoomData(IRoomData* roomData) override { m_roomData = roomData; }

  int GetState() const { return m_state; }
  const std::wstring& GetChannelName() const { return m_channelName; }
  size_t GetPendingCount() const { return m_pending.size(); }

 private:
  // ISharedMemoryListener: UI thread.
  void OnData(const uint8_t* bytes, uint32_t length) override;
  // After FinishReading: the program's last messages were delivered; its end is acted on now.
  void OnStateNotice() override;
  void OnPeerReady() override;
  // IWorkThread: the watcher thread.
  int Run(HANDLE stopEvent, HWND notifyWindow) override;
  // ICallerThread: UI thread.
  void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  void HandlePeerReady();
  // The program ended while starting or running: the channel closes, state idle, OnGameExited.
  void FinishExit();
  // A game stopped after its program ended has nothing more to wait for: back to idle.
  void SettleIfExited();
  // Every step of Start after its first check; false leaves the clean-up to FailStart.
  bool TryStart();
  void FailStart();
  // The start information could not be built: the program is told to close and the start
  // is reported as failed; the process is left to end (state ended).
  void AbandonStart();
  bool SendBody(uint16_t id, const std::vector<uint8_t>& body);
  bool SendIfChannel(uint16_t id, const void* body, uint32_t length);
  bool SendRecord(uint16_t id, IPlayer* player);
  // Writes one whole message to the channel now; false without a channel.
  bool WriteNow(const std::vector<uint8_t>& message);
  bool Enqueue(std::vector<uint8_t> message);
  // Writes the waiting messages in order and raises OnStartInfoSent.
  void FlushPending();
  void DropPending();
  void CloseChannel();
  void WriteBareClose();
  IGameRoom* Room() const { return GetGameRoom(); }

  std::deque<std::vector<uint8_t>> m_pending;  // whole messages written while starting
  size_t m_pendingBytes;
  int m_state;
  Utility::CScopedHandle m_process;  // UI thread only; the watcher gets its value before it starts
  Utility::CThread m_watcher;
  std::wstring m_programPath;
  Utility::ISharedMemory* m_channel;  // the Network module's; null when none
  std::wstring m_channelName;
  Utility::TListenerRegistry<IGameEvent> m_handlers;
  Utility::CDllLoader m_network;
  std::wstring m_title;
  IRoomData* m_roomData;   // not owned
  bool m_inReadyDispatch;  // OnGameReady handlers are running: the flush waits for them
  bool m_flushAfterReady;
  bool m_exitPending;  // the process ended; the channel still delivers what the program wrote
  Utility::CThreadChecker m_thread;  // the UI thread; Run alone is not on it
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
