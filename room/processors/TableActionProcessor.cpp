/*
 * Carries out the local player's table actions and reactions. Requests go out through the
 * mini-game and kick protocols. The server's answers are applied to the room data, and the game
 * program is started, stopped or ended around them, with each outcome reported through the rule
 * handlers. State is shared across calls: m_requestPending gates SitDown until an answer or a
 * server change clears it, and m_mode, set by the success answers, later decides the start
 * information, how a leave request is sent and whether an exited game is replayed.
 * m_startFailureReported links a game start to its failure callback.
 */
#include "room/processors/TableActionProcessor.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "room/game/GameMessages.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// Passed by LeaveSelfTable when the local player is seated rather than watching.
constexpr uint8_t kLeaveFlagAll = 1;  // leave flag used by the room itself

// The players of the room that sit at one table, whether or not the table holds their seat.
class CSeatedAtTable : public IPlayerVisitor {
 public:
  // Collects every visited player that is on a seat and whose table number matches. It returns
  // true for every player, whether collected or not.
  explicit CSeatedAtTable(int tableNo) : m_tableNo(tableNo) {}
  bool Visit(IPlayer* player) override {
    if (player != nullptr && player->IsOnSeat() && player->GetTableNo() == m_tableNo)
      players.push_back(player);
    return true;
  }
  std::vector<IPlayer*> players;

 private:
  int m_tableNo;
};

}  // namespace

// The three protocols are registered with the logic-server base so they attach and detach with the
// server. Only the mini-game protocol gets this processor as its handler here.
CTableActionProcessor::CTableActionProcessor(
    int roomId, Utility::TListenerRegistry<IGameRuleEvent>* ruleHandlers)
    : m_ruleHandlers(ruleHandlers),
      m_mode(kTableModeNone),
      m_requestPending(false),
      m_replayCount(0),
      m_startFailureReported(false),
      m_kick(roomId),
      m_lock(roomId) {
  // The mini-game protocol is built without a room id, so it gets one here before it is
  // registered.
  m_miniGame.SetRoomId(roomId);
  RegisterProtocol(&m_miniGame);
  RegisterProtocol(&m_kick);
  RegisterProtocol(&m_lock);
  m_miniGame.AddEventHandler(this);
}

CTableActionProcessor::~CTableActionProcessor() {
  // Unhooks first, so the protocol keeps no pointer to this processor once it is gone.
  m_miniGame.RemoveEventHandler(this);
  // The protocols are members of this class: detach them while they still exist.
  CLogicServerAwareBase::SetLogicServer(nullptr);
}

IPlayer* CTableActionProcessor::Self() const {
  IModifiableRoomData* data = GetModifiableRoomData();
  return data != nullptr ? data->GetSelfPlayer() : nullptr;
}

ITable* CTableActionProcessor::SelfTable() const {
  IModifiableRoomData* data = GetModifiableRoomData();
  return data != nullptr ? data->GetSelfTable() : nullptr;
}

// A pending sit-down survives only when the same server is set again; any other server, null
// included, drops it.
void CTableActionProcessor::SetLogicServer(ILogicServer* server) {
  if (server != GetLogicServer()) m_requestPending = false;
  CLogicServerAwareBase::SetLogicServer(server);
}

// Closing some other server leaves the pending flag alone.
void CTableActionProcessor::OnLogicServerClosed(ILogicServer* server, int code) {
  if (IsOwnServer(server)) m_requestPending = false;
  CLogicServerAwareBase::OnLogicServerClosed(server, code);
}

bool CTableActionProcessor::SitDown(uint32_t tableNo, uint8_t seat, uint8_t option,
                                    const wchar_t* text) {
  IGame* game = GetGame();
  if (m_requestPending || game == nullptr || game->IsStarted()) return false;
  const bool sent = m_miniGame.SendSitDown(tableNo, seat, option, text);
  m_requestPending = sent;
  return sent;
}

// Local state changes before the request is sent and whatever the send returns. Without a local
// player or table, only the request goes out.
bool CTableActionProcessor::LeaveTable(uint32_t tableNo, uint8_t flag) {
  IGame* game = GetGame();
  if (game != nullptr && game->IsStarted()) game->Stop();
  IPlayer* self = Self();
  ITable* table = SelfTable();
  if (self != nullptr && table != nullptr) table->RemovePlayerFromSeat(self, 1);
  if (self != nullptr) self->LeaveTable();
  return m_miniGame.SendLeaveTable(tableNo, flag);
}

bool CTableActionProcessor::WatchTable(uint32_t tableNo, uint8_t seat, const wchar_t* text) {
  return m_miniGame.SendWatchTable(tableNo, seat, text);
}

bool CTableActionProcessor::StopWatching(uint32_t tableNo) {
  return m_miniGame.SendStopWatching(tableNo);
}

bool CTableActionProcessor::RequestStatus2() { return m_miniGame.SendStatus2Request(); }

bool CTableActionProcessor::RequestReplay() { return m_miniGame.SendReplay(); }

bool CTableActionProcessor::KickPlayer(uint32_t value1, uint32_t value2) {
  return m_kick.SendKick(value1, value2);
}

// The table is emptied and refilled: the local player first, then each record through
// AddOrUpdatePlayer, and finally watchers of seats left empty are dropped. Nothing changes when
// the local player or the table is missing, and null records with a positive count are tolerated.
void CTableActionProcessor::TakeSeat(int tableNo, uint8_t seat, int seatValue, uint8_t status,
                                     int count, const PlayerRecord* records) {
  IModifiableRoomData* data = GetModifiableRoomData();
  IPlayer* self = Self();
  ITable* table = data != nullptr ? data->GetTable(tableNo) : nullptr;
  if (self == nullptr || table == nullptr) return;
  self->SetStatus(status);
  self->SetTableNo(tableNo);
  self->SetSeatNo(seat);
  self->SetSeatValue(seatValue);
  table->ClearSeats(0);
  table->SeatPlayer(self);
  for (int i = 0; records != nullptr && i < count; ++i) data->AddOrUpdatePlayer(&records[i]);
  table->DropWatchersOfEmptySeats();
}

// The flag is reset before Start because OnGameStartFailed may run inside it.
void CTableActionProcessor::StartGameOrLeave(IGameRoom* room) {
  IGame* game = GetGame();
  if (game == nullptr) return;
  m_startFailureReported = false;
  if (game->Start()) return;
  // A failure that the game reported was answered in OnGameStartFailed already; a start that
  // was refused without a report (a program still ending) is answered here, once.
  if (!m_startFailureReported) LeaveSelfTable(room);
}

// Works from the room's view of the local player and table, not the room data, and does nothing
// when either is missing.
void CTableActionProcessor::LeaveSelfTable(IGameRoom* room) {
  if (room == nullptr) return;
  ITable* table = room->GetSelfTable();
  IPlayer* self = room->GetSelfPlayer();
  if (table == nullptr || self == nullptr) return;
  if (self->IsWatchingTable()) {
    StopWatching(static_cast<uint32_t>(table->GetTableNo()));
  } else {
    LeaveTable(static_cast<uint32_t>(table->GetTableNo()), kLeaveFlagAll);
  }
}

// Resetting the replay count gives each accepted sit-down kMaxAutomaticReplays (1) replays. The
// event fires only when the room data has the table, but the game is started in either case.
void CTableActionProcessor::OnSitDownSucceeded(int, int tableNo, uint8_t seat, int seatValue,
                                               int count, const PlayerRecord* records) {
  m_replayCount = 0;
  m_requestPending = false;
  m_mode = kTableModeSeated;
  TakeSeat(tableNo, seat, seatValue, kStatusSeated, count, records);
  IModifiableRoomData* data = GetModifiableRoomData();
  if (ITable* table = data != nullptr ? data->GetTable(tableNo) : nullptr) {
    m_ruleHandlers->Fire(&IGameRuleEvent::OnSitDownSucceeded, GetGameRoom(), table, seat);
  }
  StartGameOrLeave(GetGameRoom());
}

void CTableActionProcessor::OnResult74(int, const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnSitDownResult74, GetGameRoom(), text);
}

// The answer ends the pending request, so a new SitDown is allowed.
void CTableActionProcessor::OnSitDownFailed(int, int tableNo, uint8_t seat, int result,
                                            const wchar_t* text) {
  m_requestPending = false;
  m_ruleHandlers->Fire(&IGameRuleEvent::OnSitDownFailed, GetGameRoom(), tableNo, seat, result,
                       text);
}

// The replay count and pending flag are left as they are. Replay mode also means OnGameExited will
// leave rather than replay again.
void CTableActionProcessor::OnReplaySucceeded(int, int tableNo, uint8_t seat, int seatValue,
                                              int count, const PlayerRecord* records) {
  m_mode = kTableModeReplay;
  TakeSeat(tableNo, seat, seatValue, kStatusPlaying, count, records);
  IModifiableRoomData* data = GetModifiableRoomData();
  if (ITable* table = data != nullptr ? data->GetTable(tableNo) : nullptr) {
    m_ruleHandlers->Fire(&IGameRuleEvent::OnReplaySucceeded, GetGameRoom(), table, seat);
  }
  StartGameOrLeave(GetGameRoom());
}

void CTableActionProcessor::OnReplayFailed(int, int tableNo, uint8_t seat, int result,
                                           const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnReplayFailed, GetGameRoom(), tableNo, seat, result, text);
}

// The local player, its table and the game are updated only when there is a local player; the
// handlers are told either way.
void CTableActionProcessor::OnStatus2Succeeded(int) {
  if (IPlayer* self = Self()) {
    self->SetStatus2();
    if (ITable* table = self->GetTable()) table->MarkChanged();
    if (IGame* game = GetGame()) game->SendSignal103();
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnStatus2Succeeded, GetGameRoom());
}

void CTableActionProcessor::OnStatus2Failed(int, uint16_t result, const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnStatus2Failed, GetGameRoom(), result, text);
}

// The seat, seat value and game are cleared only when the local player still has a table; the
// handlers are told either way.
void CTableActionProcessor::OnLeaveTableSucceeded(int) {
  IPlayer* self = Self();
  ITable* table = SelfTable();
  if (self != nullptr && table != nullptr) {
    table->RemovePlayerFromSeat(self, 1);
    self->LeaveTable();
    self->SetSeatValue(kNoSeatValue);
    if (IGame* game = GetGame()) game->Stop();
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnLeftTable, GetGameRoom());
}

void CTableActionProcessor::OnLeaveTableFailed(int, uint16_t result, const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnLeaveTableFailed, GetGameRoom(), result, text);
}

// The game starts only when both the local player and the table are known. The handlers may
// receive a null table.
void CTableActionProcessor::OnWatchSucceeded(int, int tableNo, uint8_t seat) {
  m_mode = kTableModeWatching;
  IModifiableRoomData* data = GetModifiableRoomData();
  ITable* table = data != nullptr ? data->GetTable(tableNo) : nullptr;
  IPlayer* self = Self();
  if (self != nullptr && table != nullptr) {
    self->WatchAt(tableNo, seat);
    table->AddWatcher(self);
    StartGameOrLeave(GetGameRoom());
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnWatchSucceeded, GetGameRoom(), table, seat);
}

void CTableActionProcessor::OnWatchFailed(int, int tableNo, uint8_t seat, uint16_t result,
                                          const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnWatchFailed, GetGameRoom(), tableNo, seat, result, text);
}

// Mirrors OnLeaveTableSucceeded for a watcher: removes from the watchers instead of the seat.
void CTableActionProcessor::OnStopWatchingSucceeded(int) {
  IPlayer* self = Self();
  ITable* table = SelfTable();
  if (self != nullptr && table != nullptr) {
    table->RemoveWatcher(self);
    self->LeaveTable();
    if (IGame* game = GetGame()) game->Stop();
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnStoppedWatching, GetGameRoom());
}

void CTableActionProcessor::OnStopWatchingFailed(int, int tableNo, uint16_t result,
                                                 const wchar_t* text) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnStopWatchingFailed, GetGameRoom(), tableNo, result, text);
}

// Empty data and null bytes are not relayed.
void CTableActionProcessor::OnGameData(const uint8_t* bytes, int length) {
  IGame* game = GetGame();
  if (game != nullptr && bytes != nullptr && length > 0)
    game->SendGameMessage(kGameServerData, bytes, static_cast<uint32_t>(length));
}

// The local player is removed from its seat when it is on one, otherwise from the watchers. A
// disconnected player keeps its table fields.
void CTableActionProcessor::OnTableNotice(int value, uint16_t value2, const char* text) {
  if (IPlayer* self = Self()) {
    if (ITable* table = SelfTable()) {
      if (self->IsOnSeat()) {
        table->RemovePlayerFromSeat(self, 1);
      } else {
        table->RemoveWatcher(self);
      }
    }
    if (!self->IsDisconnected()) self->LeaveTable();
  }
  if (IGame* game = GetGame()) {
    std::wstring wide;
    // Text that is null or fails UTF-8 conversion reaches EndGame as null, while the handlers
    // always get the raw UTF-8 text.
    const bool converted = text != nullptr && Utility::Utf8ToWideString(text, wide);
    game->EndGame(static_cast<uint32_t>(value), value2, converted ? wide.c_str() : nullptr);
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnTableNotice, GetGameRoom(), static_cast<uint32_t>(value),
                       value2, text);
}

// The handlers are told before any check, even for a null room or with no game.
void CTableActionProcessor::OnGameReady(IGameRoom* room) {
  m_ruleHandlers->Fire(&IGameRuleEvent::OnGameReady, room);
  IGame* game = GetGame();
  if (room == nullptr || game == nullptr) return;
  IPlayer* self = room->GetSelfPlayer();
  ITable* table = room->GetSelfTable();
  if (self == nullptr || table == nullptr) return;
  SendStartInformation(room, game, self, table);
}

// Nothing follows when the start information is not sent. The player list goes only when it names
// exactly GetSeatedCount players and no room player at this table sits outside the seats the table
// holds.
void CTableActionProcessor::SendStartInformation(IGameRoom* room, IGame* game, IPlayer* self,
                                                 ITable* table) {
  uint8_t block[kTableBlockSize];
  BuildTableBlock(block, room->GetServerId(), room->GetRoomId(), self->GetTableNo(),
                  self->GetSeatNo());
  if (!game->SendStartInfo(block, self, static_cast<uint8_t>(m_mode))) return;
  const int count = table->GetSeatedCount();
  if (count <= 0) return;
  std::vector<IPlayer*> players;
  players.reserve(static_cast<size_t>(count));
  const int seatCount = room->GetSeatCount();
  // Stops at the last seat or once count players are found. For example, with 4 seats, count 3 and
  // seats 0, 2 and 3 taken, it gathers 3 players.
  for (int seat = 0; seat < seatCount && static_cast<int>(players.size()) < count; ++seat) {
    if (IPlayer* player = table->GetPlayerAtSeat(static_cast<uint8_t>(seat)))
      players.push_back(player);
  }
  // The table keeps no seat it does not have, so a player the server put on such a seat is
  // missing from it: only the room's players tell that the list would be short.
  CSeatedAtTable seated(table->GetTableNo());
  room->VisitPlayers(&seated);
  bool whole = static_cast<int>(players.size()) == count;
  // Any such player, such as one at seat 5 of a 4-seat table, is logged and blocks the list.
  for (IPlayer* player : seated.players) {
    if (player->GetSeatNo() < seatCount && table->GetPlayerAtSeat(player->GetSeatNo()) == player)
      continue;
    wchar_t line[160];
    swprintf(line, sizeof(line) / sizeof(line[0]),
             L"Room: player %d at table %d seat %u is outside the table's %d seats; no player list "
             L"sent\n",
             player->GetSessionId(), table->GetTableNo(),
             static_cast<unsigned>(player->GetSeatNo()), seatCount);
    OutputDebugStringW(line);
    whole = false;
  }
  // Only a whole list goes: a player left out would leave the game with a wrong table.
  if (whole) game->SendPlayerList(players.data(), static_cast<uint32_t>(count));
}

// The flag stops StartGameOrLeave from leaving a second time. The table is left before the
// handlers hear of the failure.
void CTableActionProcessor::OnGameStartFailed(IGameRoom* room) {
  m_startFailureReported = true;
  LeaveSelfTable(room);
  m_ruleHandlers->Fire(&IGameRuleEvent::OnGameStartFailed, room);
}

void CTableActionProcessor::OnGameNotice(IGameRoom* room) {
  if (room != nullptr) m_ruleHandlers->Fire(&IGameRuleEvent::OnGameNotice, room);
}

// Uses the processor's own room, not the argument. For example, the first exit after a sit-down
// replays when the room data allows it (count 0 becomes 1); after the replay succeeds, the mode is
// replay, so the next exit leaves.
void CTableActionProcessor::OnGameExited(IGameRoom*) {
  IGameRoom* room = GetGameRoom();
  if (room != nullptr && room->GetSelfTable() != nullptr) {
    IModifiableRoomData* data = GetModifiableRoomData();
    if (data != nullptr && data->IsReplayAllowed() && m_replayCount < kMaxAutomaticReplays &&
        m_mode == kTableModeSeated) {
      ++m_replayCount;
      RequestReplay();
    } else {
      LeaveSelfTable(room);
    }
  }
  m_ruleHandlers->Fire(&IGameRuleEvent::OnGameExited, room);
}

void CTableActionProcessor::OnGameMessage(IGameRoom* room, const uint8_t* message) {
  GameMessageView view;
  if (room == nullptr || !ReadGameMessage(message, &view)) return;
  switch (view.id) {
    case kGameStatus2Request:
      m_miniGame.SendStatus2Request();
      break;
    case kGameLeave:
      HandleLeaveMessage(view.body, view.bodyLength);
      break;
    case kGameKick: {
      uint32_t first = 0, second = 0;
      // The two values go to KickPlayer in the reverse of the order they were read.
      if (ReadKickValues(view.body, view.bodyLength, &first, &second)) KickPlayer(second, first);
      break;
    }
    case kGameData:
      HandleGameDataMessage(view.totalSize, view.body);
      break;
    case kGameNotice:
      if (GetGameRoom() != nullptr)
        m_ruleHandlers->Fire(&IGameRuleEvent::OnGameNotice, GetGameRoom());
      break;
    default:
      break;
  }
}

// Seated and replay modes send a leave with the flag from the message. Watching mode stops
// watching and stops the game. Mode none does nothing.
void CTableActionProcessor::HandleLeaveMessage(const uint8_t* body, uint32_t length) {
  IPlayer* self = Self();
  if (self == nullptr) return;
  const uint32_t tableNo = static_cast<uint32_t>(self->GetTableNo());
  if (m_mode == kTableModeSeated || m_mode == kTableModeReplay) {
    LeaveTable(tableNo, ReadLeaveFlag(body, length));
  } else if (m_mode == kTableModeWatching) {
    StopWatching(tableNo);
    if (IGame* game = GetGame()) game->Stop();
  }
}

void CTableActionProcessor::HandleGameDataMessage(uint32_t totalSize, const uint8_t* body) {
  IPlayer* self = Self();
  if (self == nullptr) return;
  // The length field of the request is 16 bits: larger game data cannot be relayed.
  const int16_t length = static_cast<int16_t>(static_cast<uint16_t>(totalSize - kGameHeaderSize));
  // The full, untruncated size is also checked, since truncation alone can make an oversized body
  // look positive: 70000 bytes become 4464.
  if (length <= 0 || totalSize - kGameHeaderSize >
                         static_cast<uint32_t>(LogicServer::Protocol::kMaxGameDataLength))
    return;
  m_miniGame.SendGameData(static_cast<uint32_t>(self->GetTableNo()), static_cast<uint16_t>(length),
                          body);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
