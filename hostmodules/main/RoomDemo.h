// CRoomDemo: the room and game part of the demo host. It loads Room.dll from the program
// folder (Utility.dll is loaded already), opens the demo room on logic server 1 of
// Config\LogicServer.xml, prints its tables and players and every change the server's room
// events bring, sits down at table 1 so that the room starts the demo game of
// Config\Games.xml, follows the game through the room's rule processor until the room has
// left the table and the server's room events that follow have arrived, and closes the room.
// Made and run by the demo host on the UI thread; it keeps Room.dll loaded to the end of the
// process (the library's objects are static).
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "hostmodules/main/DemoOutput.h"
#include "hostmodules/main/DemoRoomView.h"
#include "hostmodules/main/DemoUser.h"
#include "room/manager/RoomManagerInterfaces.h"
#include "room/processors/IGameRuleProcessor.h"
#include "room/processors/IRoomDataUpdateProcessor.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

namespace Refactoring = Client::Lobby::Room::Refactoring;

// The demo room: what the demo's Config files and the logic-server peer's script agree on.
constexpr int kDemoServerId = 1;
constexpr int kDemoRoomId = 1;
constexpr int kDemoRoomKind = 7;
constexpr uint32_t kDemoTableNo = 1;
constexpr uint8_t kDemoSeat = 0;
// Packets of room events that the server sends after the local player left the table (the
// game at table 2 ends, a player stands up, another leaves the room): the part shows them
// before it closes the room, so that every run prints the same.
constexpr int kRoomEventPacketsAfterLeave = 1;

enum class RoomDemoResult { kDone, kRoomFailed, kGameFailed };

class CRoomDemo final : private Refactoring::IRoomManagerEvent,
                        private Refactoring::IGameRoomEvent,
                        private Refactoring::IRoomDataUpdateEvent,
                        private Refactoring::IGameRuleEvent {
 public:
  explicit CRoomDemo(CDemoOutput& output) : m_output(output) {}
  CRoomDemo(const CRoomDemo&) = delete;
  CRoomDemo& operator=(const CRoomDemo&) = delete;

  RoomDemoResult Run();
  // The room's tables with people and its players, at the fullest the part saw them.
  const DemoRoomView& View() const { return m_view; }

 private:
  Refactoring::IRoomManager* LoadRoomManager();
  bool EnterRoom(Refactoring::IRoomManager* manager);
  bool PlayAtTable();
  void CloseRoom(Refactoring::IRoomManager* manager);
  void ShowRoom();
  // Commits the pending copies of players and tables and says what changed; tables that
  // became empty are told, but the empty tables of a first look only counted.
  void ShowChanges(bool showEmptyTables = true);
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: " + text); }
  void Fail(const std::wstring& text);
  // Keeps the room as it is now for the list view part when it holds the most players yet.
  void CaptureView();

  // IRoomManagerEvent
  void OnRoomOpened(Refactoring::IGameRoom* room) override;
  void OnRoomOpenFailed(int serverId, int roomId, int reason) override;
  void OnDirectMessage(int serverId, uint16_t type, uint32_t value, const wchar_t* text1,
                       const char* text2, uint16_t zero) override;
  void OnDirectMessageType1(int, const char*, uint16_t) override {}
  void OnDirectMessageType4(int, const char*, uint16_t) override {}
  void OnDirectMessageType5(int, const char*, uint16_t) override {}
  void OnDirectMessageType2(int, const wchar_t*) override {}
  void OnDirectMessageType3(int, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  // IGameRoomEvent
  void OnRoomEntered(Refactoring::IGameRoom* room, Refactoring::IEnterRoomData* data) override;
  void OnRoomEnterFailed(Refactoring::IGameRoom* room, int result, const char* text) override;
  void OnRoomClosed(Refactoring::IGameRoom* room) override;
  void OnRoomDisconnected(Refactoring::IGameRoom* room) override;
  // IRoomDataUpdateEvent
  void OnViewPartApplied(Refactoring::IGameRoom* room) override;
  void OnReserved1(Refactoring::IGameRoom*) override {}
  void OnRoomEventsApplied(Refactoring::IGameRoom* room, int reserved) override;
  // IGameRuleEvent
  void OnSitDownSucceeded(Refactoring::IGameRoom* room, Refactoring::ITable* table,
                          uint8_t seat) override;
  void OnSitDownResult74(Refactoring::IGameRoom* room, const wchar_t* text) override;
  void OnSitDownFailed(Refactoring::IGameRoom* room, int tableNo, uint8_t seat, int result,
                       const wchar_t* text) override;
  void OnReplaySucceeded(Refactoring::IGameRoom* room, Refactoring::ITable* table,
                         uint8_t seat) override;
  void OnReplayFailed(Refactoring::IGameRoom* room, int tableNo, uint8_t seat, int result,
                      const wchar_t* text) override;
  void OnLeftTable(Refactoring::IGameRoom* room) override;
  void OnLeaveTableFailed(Refactoring::IGameRoom* room, uint16_t result,
                          const wchar_t* text) override;
  void OnWatchSucceeded(Refactoring::IGameRoom*, Refactoring::ITable*, uint8_t) override {}
  void OnWatchFailed(Refactoring::IGameRoom*, int, uint8_t, uint16_t, const wchar_t*) override {}
  void OnStoppedWatching(Refactoring::IGameRoom*) override {}
  void OnStopWatchingFailed(Refactoring::IGameRoom*, int, uint16_t, const wchar_t*) override {}
  void OnStatus2Succeeded(Refactoring::IGameRoom*) override {}
  void OnStatus2Failed(Refactoring::IGameRoom*, uint16_t, const wchar_t*) override {}
  void OnGameReady(Refactoring::IGameRoom* room) override;
  void OnGameStartFailed(Refactoring::IGameRoom* room) override;
  void OnGameExited(Refactoring::IGameRoom* room) override;
  void OnGameNotice(Refactoring::IGameRoom* room) override;
  void Reserved17() override {}
  void OnTableNotice(Refactoring::IGameRoom* room, uint32_t value, uint16_t value2,
                     const char* text) override;

  CDemoOutput& m_output;
  CDemoIdentity m_identity;
  CDemoProfile m_profile;
  CDemoPropertyStore m_store;
  // Valid from OnRoomOpened until OnRoomClosed.
  Refactoring::IGameRoom* m_room = nullptr;
  Refactoring::IGameRuleProcessor* m_rules = nullptr;
  Refactoring::IRoomDataUpdateProcessor* m_updates = nullptr;
  bool m_entered = false;
  bool m_closed = false;
  bool m_roomFailed = false;
  bool m_gameFailed = false;
  bool m_leftTable = false;
  // Room-event packets applied since the local player left the table.
  int m_eventPacketsAfterLeave = 0;
  int m_gameRuns = 0;
  // Players shown so far, by session id, with their names: who left is told by absence.
  std::map<int, std::wstring> m_knownPlayers;
  DemoRoomView m_view;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
