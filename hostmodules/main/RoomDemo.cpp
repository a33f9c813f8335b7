/*
 * Drives Room.dll's room manager through one demo session on the UI thread and reports each step.
 * Run loads the manager, registers this object for events and hands over the demo user. It then
 * enters the demo room, sits at the demo table and waits for the leave-table answer and the room
 * events after it, then closes the room and disposes of the manager. The manager's callbacks only
 * set flags (m_entered, m_roomFailed, m_gameFailed, m_leftTable, m_closed) and counters, which the
 * PumpUntil conditions poll. ShowChanges commits each pending player and table detail, reports
 * what changed, and has CaptureView keep the fullest view for the list view part.
 */
#include "hostmodules/main/RoomDemo.h"

#include <set>

#include "hostmodules/main/ConfigCheck.h"
#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/RoomText.h"
#include "hostmodules/main/ProgramFolder.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

using Refactoring::IGameRoom;
using Refactoring::IPlayer;
using Refactoring::ITable;

// The signature of Room.dll's GetRoomFactory export.
typedef Client::Lobby::IRoomFactory*(__cdecl* GetRoomFactoryFunction)();

constexpr char kRoomConfigXml[] = "<Room/>";  // one replay allowed
// Hang guards (DemoGuardMs), each at least ten times its wait on an idle machine.
constexpr uint32_t kEnterWaitMs = 10000;
// Sitting down, two runs of the demo game and leaving the table: about 2.5 s.
constexpr uint32_t kTableWaitMs = 60000;
// A hang guard for the report that the room closed.
constexpr uint32_t kCloseWaitMs = 3000;
// Lets the deferred deletes of the room and its connection run before the host goes on.
constexpr uint32_t kSettleMs = 200;

// What a result of IRoomManager::OpenRoom means.
const wchar_t* OpenRoomResultText(int result) {
  // Maps each known OpenRoom result to the text written in the log.
  switch (result) {
    case Refactoring::kOpenNoProfile:
      return L"no user profile given";
    case Refactoring::kOpenBadIdentifier:
      return L"bad server or room id";
    case Refactoring::kOpenKindLimit:
      return L"two rooms of this kind are open";
    case Refactoring::kOpenRoomLimit:
      return L"eight rooms are open";
    case Refactoring::kOpenNotConnected:
      return L"no connection to the hall, or the server is not in Config\\LogicServer.xml";
    case Refactoring::kOpenAdmitted:
      return L"admitted";
    case Refactoring::kOpenBeingEntered:
      return L"the room is being entered";
    case Refactoring::kOpenAlreadyOpen:
      return L"the room is open already";
    default:
      return L"unknown result";
  }
}

// Collects every player it is shown, returning true each time; the collectors are used only within
// one ShowChanges or CaptureView call.
class CPlayerCollector final : public Refactoring::IPlayerVisitor {
 public:
  bool Visit(IPlayer* player) override {
    players.push_back(player);
    return true;
  }
  std::vector<IPlayer*> players;
};

class CTableCollector final : public Refactoring::ITableVisitor {
 public:
  bool Visit(ITable* table) override {
    tables.push_back(table);
    return true;
  }
  std::vector<ITable*> tables;
};

}  // namespace

// The steps run in order, and the room is closed and the handler removed even when entering
// failed, before Dispose.
RoomDemoResult CRoomDemo::Run() {
  Refactoring::IRoomManager* manager = LoadRoomManager();
  if (manager == nullptr) return RoomDemoResult::kRoomFailed;
  const std::wstring gameLog = ProgramPath(L"Games\\Demo\\DemoGame.log");
  // An old log is deleted so that the log shown at the end is this run's.
  DeleteFileW(gameLog.c_str());
  manager->AddEventHandler(this);
  // The demo user must be set before OpenRoom; the profile carries the record without which rooms
  // are refused.
  manager->SetUserInfo(&m_identity, 1, &m_profile, &m_store);
  const bool entered = EnterRoom(manager);
  const bool played = entered && PlayAtTable();
  CloseRoom(manager);
  manager->RemoveEventHandler(this);
  manager->Dispose();
  // An unscaled quiet time, so the room's deferred deletes run while this thread still pumps.
  PumpFor(kSettleMs);
  if (m_gameRuns > 0) {
    Say(L"what the demo game wrote to Games\\Demo\\DemoGame.log:");
    if (!m_output.SayFile(gameLog, L"  ")) Say(L"  (no log)");
  }
  // A failure of the room outranks the game's result; kDone needs a finished table run with no
  // game failure.
  if (!entered || m_roomFailed) return RoomDemoResult::kRoomFailed;
  return played && !m_gameFailed ? RoomDemoResult::kDone : RoomDemoResult::kGameFailed;
}

Refactoring::IRoomManager* CRoomDemo::LoadRoomManager() {
  // Never freed: the room library's factory and manager are static and live to process exit.
  HMODULE module = LoadLibraryW(ProgramPath(L"Room.dll").c_str());
  // Each step is checked for null, so a missing DLL, export, factory or manager all end as a null
  // manager.
  auto getFactory = FindExport<GetRoomFactoryFunction>(module, "GetRoomFactory");
  Client::Lobby::IRoomFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
  Refactoring::IRoomManager* manager = factory != nullptr ? factory->GetRoomManager() : nullptr;
  Say(manager != nullptr ? L"Room.dll loaded; room manager from GetRoomFactory"
                         : L"Room.dll or its room manager missing in the program folder");
  return manager;
}

bool CRoomDemo::EnterRoom(Refactoring::IRoomManager* manager) {
  // The room client read the servers when it was loaded; a bad file shows as a refused open.
  CheckConfigFile(m_output, L"LogicServer.xml");
  // The room reads Games.xml when it starts the demo game; a bad one would show only as a
  // game that could not be started.
  CheckConfigFile(m_output, L"Games.xml");
  const int result =
      manager->OpenRoom(kDemoServerId, kDemoRoomId, kDemoRoomKind, kRoomConfigXml, -1, 0);
  Say(L"OpenRoom(server " + std::to_wstring(kDemoServerId) + L", room " +
      std::to_wstring(kDemoRoomId) + L", kind " + std::to_wstring(kDemoRoomKind) + L") returned " +
      std::to_wstring(result) + L" (" + OpenRoomResultText(result) + L")");
  // Only kOpenAdmitted leads on; every other result, kOpenAlreadyOpen included, ends the demo
  // here.
  if (result != Refactoring::kOpenAdmitted) return false;
  // The wait ends on either entering or a reported failure; false only means the guard ran out.
  if (!PumpUntil([this] { return m_entered || m_roomFailed; }, kEnterWaitMs)) {
    Say(L"the room was not entered in time");
    return false;
  }
  // m_roomFailed ended the wait: refused, disconnected or the open failed.
  if (!m_entered) return false;
  ShowRoom();
  // Room data updates are subscribed to only once the room has been entered.
  m_updates = m_room->GetRoomDataUpdateProcessor();
  if (m_updates != nullptr) m_updates->AddEventHandler(this, 0);
  return true;
}

bool CRoomDemo::PlayAtTable() {
  m_rules = m_room->GetGameRuleProcessor();
  if (m_rules == nullptr) {
    Fail(L"the room has no game rule processor");
    return false;
  }
  m_rules->AddEventHandler(this, -1);
  const bool asked = m_rules->SitDown(kDemoTableNo, kDemoSeat, 0, L"");
  Say(L"SitDown(table " + std::to_wstring(kDemoTableNo) + L", seat " + std::to_wstring(kDemoSeat) +
      L") " + (asked ? L"sent" : L"refused"));
  // A refused SitDown marks the game failed, not the room.
  if (!asked) {
    m_gameFailed = true;
    return false;
  }
  // The server's answer to leaving the table comes before the room events that follow it.
  const bool ended = PumpUntil(
      [this] {
        // Done once the table has been left and at least kRoomEventPacketsAfterLeave room-event
        // packets arrived after that, or as soon as anything failed.
        return (m_leftTable && m_eventPacketsAfterLeave >= kRoomEventPacketsAfterLeave) ||
               m_gameFailed || m_roomFailed;
      },
      kTableWaitMs);
  if (!ended) {
    Fail(m_leftTable ? L"the room events that follow leaving the table did not come in time"
                     : L"the table business did not end in time");
  }
  // Reports the room's state even after a timeout, so the log shows where things stood.
  ShowChanges();
  if (m_gameRuns == 0) Fail(L"the demo game never ran");
  // The result is true only when the table was left with no failure; a game that never ran has
  // already set m_gameFailed through Fail.
  return m_leftTable && !m_gameFailed;
}

void CRoomDemo::CloseRoom(Refactoring::IRoomManager* manager) {
  // With no room there is nothing to close: it never opened, the server refused it, or it already
  // closed.
  if (m_room == nullptr) return;
  if (m_rules != nullptr) m_rules->RemoveEventHandler(this);
  if (m_updates != nullptr) m_updates->RemoveEventHandler(this);
  // Handlers are removed and the pointers cleared before CloseRoom, so no rule or update callback
  // reaches this object during the close.
  m_rules = nullptr;
  m_updates = nullptr;
  Say(L"closing the room");
  manager->CloseRoom(kDemoServerId, kDemoRoomId);
  if (!PumpUntil([this] { return m_closed; }, kCloseWaitMs))
    Say(L"the room did not report itself closed");
}

void CRoomDemo::ShowRoom() {
  int first = 0, last = 0;
  m_room->GetTableRange(&first, &last);
  Say(L"room " + std::to_wstring(m_room->GetRoomId()) + L": tables " + std::to_wstring(first) +
      L" to " + std::to_wstring(last) + L", " + std::to_wstring(m_room->GetPlayerCount()) +
      L" player(s); self is session " + std::to_wstring(m_room->GetSessionId()));
  // An initial report that passes false, so tables with no one seated and no game running are only
  // counted.
  ShowChanges(false);
}

void CRoomDemo::ShowChanges(bool showEmptyTables) {
  if (m_room == nullptr) return;
  CPlayerCollector players;
  m_room->VisitPlayers(&players);
  std::set<int> present;
  for (IPlayer* player : players.players) {
    const int session = player->GetSessionId();
    present.insert(session);
    // Unknown sessions are reported as joining, known ones only when their details changed, and
    // others not at all. Details are committed before DescribePlayer, so it shows the new state.
    const bool known = m_knownPlayers.count(session) != 0;
    const bool changed = player->HasPendingDetail();
    if (changed) player->CommitDetail();
    if (!known)
      Say(L"  player joins: " + DescribePlayer(player));
    else if (changed)
      Say(L"  player: " + DescribePlayer(player));
    // The name is kept so that the leaving message below can still name a player no longer in the
    // room.
    m_knownPlayers[session] = player->GetName() ? player->GetName() : L"?";
  }
  // Every known session absent from this visit is reported as having left and is dropped; erase
  // returns the next element.
  for (auto it = m_knownPlayers.begin(); it != m_knownPlayers.end();) {
    if (present.count(it->first) != 0) {
      ++it;
      continue;
    }
    Say(L"  player left the room: " + it->second + L" (session " + std::to_wstring(it->first) +
        L")");
    it = m_knownPlayers.erase(it);
  }
  CTableCollector tables;
  m_room->VisitTables(&tables);
  int quiet = 0;
  for (ITable* table : tables.tables) {
    // Only tables with pending details are reported; unchanged tables say nothing.
    if (!table->HasPendingDetail()) continue;
    table->CommitDetail();
    if (showEmptyTables || table->GetSeatedCount() > 0 || table->IsPlaying())
      Say(L"  " + DescribeTable(table));
    else
      ++quiet;
  }
  if (quiet > 0) Say(L"  " + std::to_wstring(quiet) + L" table(s) with no one seated");
  // Recaptured after every report, and kept only if it is the fullest so far.
  CaptureView();
}

void CRoomDemo::CaptureView() {
  CPlayerCollector players;
  m_room->VisitPlayers(&players);
  // A view with fewer players than the stored one is not kept. For example, with 3 stored and 2
  // present the stored view stays; the first capture is always taken.
  if (!m_view.players.empty() && players.players.size() < m_view.players.size()) return;
  DemoRoomView view;
  view.roomId = m_room->GetRoomId();
  for (IPlayer* player : players.players) {
    DemoRoomPlayer row;
    row.name = player->GetName() ? player->GetName() : L"?";
    row.text = DescribePlayer(player);
    // Watching counts as being at the table, as for seated players.
    row.atTable = player->IsOnSeat() || player->IsWatchingTable();
    row.table = row.atTable ? player->GetTableNo() : 0;
    view.players.push_back(row);
  }
  CTableCollector tables;
  m_room->VisitTables(&tables);
  for (ITable* table : tables.tables) {
    bool watched = false;
    for (const DemoRoomPlayer& player : view.players)
      watched = watched || (player.atTable && player.table == table->GetTableNo());
    // A table enters the view only when someone sits or watches there or a game runs.
    if (table->GetSeatedCount() == 0 && !table->IsPlaying() && !watched) continue;
    view.tables.push_back({table->GetTableNo(), DescribeTable(table)});
  }
  m_view = view;
}

void CRoomDemo::Fail(const std::wstring& text) {
  Say(text);
  // Fail always counts as a game failure; room failures are set only by the room's own callbacks.
  m_gameFailed = true;
}

void CRoomDemo::OnRoomOpened(IGameRoom* room) {
  Say(L"room opened; entering it");
  m_room = room;
  // Registers for room events as soon as the room exists; entering is reported later through
  // OnRoomEntered.
  room->AddEventHandler(this, 0);
}

void CRoomDemo::OnRoomOpenFailed(int serverId, int roomId, int reason) {
  Say(L"the room could not be opened on server " + std::to_wstring(serverId) + L" (reason " +
      std::to_wstring(reason) + L")");
  m_roomFailed = true;
}

void CRoomDemo::OnDirectMessage(int serverId, uint16_t type, uint32_t, const wchar_t* text1,
                                const char* text2, uint16_t) {
  Say(L"direct message of server " + std::to_wstring(serverId) + L", type " +
      std::to_wstring(type) + L": " + (text1 ? text1 : L"") + L" " + Wide(text2));
}

void CRoomDemo::OnRoomEntered(IGameRoom*, Refactoring::IEnterRoomData*) {
  Say(L"room entered");
  m_entered = true;
}

void CRoomDemo::OnRoomEnterFailed(IGameRoom*, int result, const char* text) {
  Say(L"the server refused the room: " + std::to_wstring(result) + L" " + Wide(text));
  m_roomFailed = true;
  m_room = nullptr;  // ends with this report
}

void CRoomDemo::OnRoomClosed(IGameRoom*) {
  Say(L"room closed");
  m_closed = true;
  // Clearing m_room makes ShowChanges and a later CloseRoom do nothing.
  m_room = nullptr;
}

void CRoomDemo::OnRoomDisconnected(IGameRoom*) {
  Say(L"the logic server was lost");
  m_roomFailed = true;
}

void CRoomDemo::OnViewPartApplied(IGameRoom*) {
  Say(L"the server sent a view of the tables:");
  ShowChanges();
}

void CRoomDemo::OnRoomEventsApplied(IGameRoom*, int) {
  // Only packets after leaving the table count toward the condition in PlayAtTable.
  if (m_leftTable) ++m_eventPacketsAfterLeave;
  Say(L"room events arrived:");
  ShowChanges();
}

void CRoomDemo::OnSitDownSucceeded(IGameRoom*, ITable* table, uint8_t seat) {
  Say(L"sat down at table " + std::to_wstring(table != nullptr ? table->GetTableNo() : -1) +
      L" seat " + std::to_wstring(seat) + L"; the room starts the demo game");
  ShowChanges();
}

void CRoomDemo::OnSitDownResult74(IGameRoom*, const wchar_t* text) {
  Fail(L"sit-down answered with result 74: " + std::wstring(text ? text : L""));
}

void CRoomDemo::OnSitDownFailed(IGameRoom*, int tableNo, uint8_t seat, int result,
                                const wchar_t* text) {
  Fail(L"sit-down at table " + std::to_wstring(tableNo) + L" seat " + std::to_wstring(seat) +
       L" refused: " + std::to_wstring(result) + L" " + (text ? text : L""));
}

void CRoomDemo::OnReplaySucceeded(IGameRoom*, ITable* table, uint8_t seat) {
  Say(L"the server accepted a replay at table " +
      std::to_wstring(table != nullptr ? table->GetTableNo() : -1) + L" seat " +
      std::to_wstring(seat) + L"; the demo game starts again");
}

void CRoomDemo::OnReplayFailed(IGameRoom*, int tableNo, uint8_t, int result, const wchar_t* text) {
  Fail(L"replay at table " + std::to_wstring(tableNo) + L" refused: " + std::to_wstring(result) +
       L" " + (text ? text : L""));
}

void CRoomDemo::OnLeftTable(IGameRoom*) {
  Say(L"left the table");
  m_leftTable = true;
}

void CRoomDemo::OnLeaveTableFailed(IGameRoom*, uint16_t result, const wchar_t* text) {
  Fail(L"leaving the table refused: " + std::to_wstring(result) + L" " + (text ? text : L""));
}

void CRoomDemo::OnGameReady(IGameRoom*) {
  // Each ready report is one run; Run prints the game's log only when at least one run happened.
  ++m_gameRuns;
  Say(L"the demo game is running (run " + std::to_wstring(m_gameRuns) + L") and said ready");
}

void CRoomDemo::OnGameStartFailed(IGameRoom*) { Fail(L"the demo game could not be started"); }

void CRoomDemo::OnGameExited(IGameRoom*) { Say(L"the demo game ended"); }

void CRoomDemo::OnGameNotice(IGameRoom*) { Say(L"the demo game sent a notice"); }

void CRoomDemo::OnTableNotice(IGameRoom*, uint32_t value, uint16_t value2, const char* text) {
  Say(L"table notice " + std::to_wstring(value) + L"/" + std::to_wstring(value2) + L": " +
      Wide(text));
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
