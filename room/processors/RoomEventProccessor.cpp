#include "room/processors/RoomEventProccessor.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using namespace LogicServer::Protocol;

namespace {

// The player's entries at the table it is at (its seat, or its watcher entry), so that a
// player who moves, stands up or leaves leaves nothing behind. A seat is cleared only while
// this player holds it; alsoWatchers also drops the watchers of that seat.
void LeavePlace(IPlayer& player, int alsoWatchers) {
  ITable* table = player.GetTable();
  if (table == nullptr) {
    return;
  }
  if (!player.IsOnSeat()) {
    table->RemoveWatcher(&player);
  } else if (table->GetPlayerAtSeat(player.GetSeatNo()) == &player) {
    table->RemovePlayerFromSeat(&player, alsoWatchers);
  }
}

bool IsRoomSeat(IModifiableRoomData& room, uint8_t seat) { return seat < room.GetSeatCount(); }

// Runs action(player, table) when the room has both the player and the table the event
// names (and, with seatNeeded, the seat); otherwise the event does nothing.
template <class TAction>
void AtTable(IModifiableRoomData& room, const RoomEventFields& fields, bool seatNeeded,
             TAction action) {
  IPlayer* player = room.FindPlayer(static_cast<int>(fields.Session));
  ITable* table = room.GetTable(static_cast<int>(fields.Table));
  if (player != nullptr && table != nullptr && (!seatNeeded || IsRoomSeat(room, fields.Seat))) {
    action(*player, *table);
  }
}

void SitDown(IModifiableRoomData& room, const RoomEventFields& fields) {
  AtTable(room, fields, true, [&fields](IPlayer& player, ITable& table) {
    LeavePlace(player, 0);
    player.SitAt(static_cast<int>(fields.Table), fields.Seat);
    player.SetSeatValue(static_cast<int>(fields.SeatValue));
    table.SeatPlayer(&player);
  });
}

void Watch(IModifiableRoomData& room, const RoomEventFields& fields) {
  AtTable(room, fields, true, [&fields](IPlayer& player, ITable& table) {
    LeavePlace(player, 0);
    player.WatchAt(static_cast<int>(fields.Table), fields.Seat);
    table.AddWatcher(&player);
  });
}

// Standing up (types 4) and stopping to watch (6, 14): the player leaves its place.
void StandUp(IModifiableRoomData& room, const RoomEventFields& fields, bool clearSeatValue) {
  AtTable(room, fields, false, [clearSeatValue](IPlayer& player, ITable&) {
    LeavePlace(player, 0);
    player.LeaveTable();
    if (clearSeatValue) player.SetSeatValue(kNoSeatValue);
  });
}

// A seated player takes the watchers of its seat along; a disconnected one keeps its
// status but is at no table any more.
void LeaveTable(IModifiableRoomData& room, const RoomEventFields& fields) {
  AtTable(room, fields, false, [](IPlayer& player, ITable&) {
    LeavePlace(player, 1);
    if (player.IsDisconnected()) {
      player.SetTableNo(kNoTable);
      player.SetSeatNo(kNoSeat);
    } else {
      player.LeaveTable();
    }
  });
}

// Status 2 or disconnected: the player's table shows the change through its pending copy.
void MarkPlayer(IModifiableRoomData& room, const RoomEventFields& fields, bool disconnected) {
  IPlayer* player = room.FindPlayer(static_cast<int>(fields.Session));
  if (player == nullptr) {
    return;
  }
  if (disconnected) {
    player->SetDisconnected();
  } else {
    player->SetStatus2();
  }
  if (ITable* table = player->GetTable()) {
    table->MarkChanged();
  }
}

void SetTableFlag(IModifiableRoomData& room, const RoomEventFields& fields, bool flag) {
  if (ITable* table = room.GetTable(static_cast<int>(fields.Table))) {
    table->SetTableFlag(flag);
  }
}

void SetGameRunning(IModifiableRoomData& room, const RoomEventFields& fields, bool running) {
  ITable* table = room.GetTable(static_cast<int>(fields.Table));
  if (table == nullptr) {
    return;
  }
  table->SetPlaying(running);
  CPlayerStatusSetter setter(running ? kStatusPlaying : kStatusSeated);
  table->VisitSeats(&setter);
}

// A re-sent record never moves a player who sits or watches at a table; a player at no
// table takes the record's place and is seated or listed there.
void UpdatePlayer(IModifiableRoomData& room, const PlayerRecord& record) {
  IPlayer* player = room.FindPlayer(record.SessionId);
  if (player == nullptr) {
    return;
  }
  const int tableNo = player->GetTableNo();
  const uint8_t seat = player->GetSeatNo();
  const uint8_t status = player->GetStatus();
  player->StageRecord(&record);
  if (tableNo != kNoTable) {
    player->SetTableNo(tableNo);
    player->SetSeatNo(seat);
    player->SetStatus(status);
    return;
  }
  if (ITable* table = player->GetTable()) {
    if (player->IsOnSeat()) {
      table->SeatPlayer(player);
    } else {
      table->AddWatcher(player);
    }
  }
}

}  // namespace

bool CPlayerStatusSetter::Visit(uint8_t, IPlayer* player) {
  if (player != nullptr) {
    player->SetStatus(m_status);
  }
  return true;
}

void ApplyRoomEvent(IModifiableRoomData& room, const RoomEvent& event) {
  const RoomEventFields& fields = event.Fields;
  switch (event.Type) {
    case kEventPlayerEntered:
      room.AddOrUpdatePlayer(&event.Player);
      break;
    case kEventPlayerLeft:
      room.RemovePlayerById(static_cast<int>(fields.Session));
      break;
    case kEventSitDown:
      SitDown(room, fields);
      break;
    case kEventStandUp:
      StandUp(room, fields, true);
      break;
    case kEventWatch:
      Watch(room, fields);
      break;
    case kEventStopWatching:
    case kEventStopWatching2:
      StandUp(room, fields, false);
      break;
    case kEventTableFlagSet:
    case kEventTableFlagCleared:
      SetTableFlag(room, fields, event.Type == kEventTableFlagSet);
      break;
    case kEventServerState:
    case kEventDisconnected:
      MarkPlayer(room, fields, event.Type == kEventDisconnected);
      break;
    case kEventGameStarted:
    case kEventGameEnded:
      SetGameRunning(room, fields, event.Type == kEventGameStarted);
      break;
    case kEventPlayerUpdated:
      UpdatePlayer(room, event.Player);
      break;
    case kEventLeaveTable:
      LeaveTable(room, fields);
      break;
    default:
      break;  // type 16 and empty slots: no effect
  }
}

CRoomEventProccessor::CRoomEventProccessor(int roomId, RoomDataUpdateHandlers* handlers)
    : m_protocol(roomId), m_handlers(handlers) {
  RegisterProtocol(&m_protocol);
  m_protocol.AddEventHandler(this);
}

CRoomEventProccessor::~CRoomEventProccessor() {
  // Detach the protocol while it still exists; the base would do it after it is gone.
  SetLogicServer(nullptr);
  m_protocol.RemoveEventHandler(this);
}

void CRoomEventProccessor::OnRoomEvents(const RoomEvent* events, int count) {
  IModifiableRoomData* room = GetModifiableRoomData();
  if (events == nullptr || room == nullptr) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    ApplyRoomEvent(*room, events[i]);
  }
  if (m_handlers != nullptr) {
    m_handlers->Fire(&IRoomDataUpdateEvent::OnRoomEventsApplied, GetGameRoom(), 0);
  }
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
