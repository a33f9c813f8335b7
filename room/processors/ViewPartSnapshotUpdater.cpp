#include "room/processors/ViewPartSnapshotUpdater.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::kWholeRange;

namespace {

struct NewPart {
  int First;
  int Last;
};

// The part of first..last that the range previousFirst..previousLast did not cover, as
// the server expects it (the whole range when there was none).
NewPart ComputeNewPart(int first, int last, int previousFirst, int previousLast) {
  if (previousFirst == kNoTable || previousLast == kNoTable) {
    return {kWholeRange, kWholeRange};
  }
  if (first < previousFirst) {
    const bool overlapsStart = last >= previousFirst && last <= previousLast;
    return {first, overlapsStart ? previousFirst : last};
  }
  const bool overlapsEnd = last > previousLast && first <= previousLast;
  return {overlapsEnd ? previousLast : first, last};
}

// Whether at least half of the records are of players the room does not have: only then is
// the list worth keeping whole (its records not kept are reused, but held until they are).
bool MostlyNew(IModifiableRoomData& room, int count, const PlayerRecord* players, int ownSession) {
  int fresh = 0;
  for (int i = 0; i < count; ++i) {
    const int session = players[i].SessionId;
    if (session != kNoSession && session != ownSession && room.FindPlayer(session) == nullptr) {
      ++fresh;
    }
  }
  return count > 0 && fresh * 2 >= count;
}

}  // namespace

CRoomViewPartSnapshotUpdater::CRoomViewPartSnapshotUpdater(int roomId,
                                                           RoomDataUpdateHandlers* handlers)
    : m_handlers(handlers), m_protocol(roomId) {
  RegisterProtocol(&m_protocol);
  m_protocol.AddEventHandler(this);
}

CRoomViewPartSnapshotUpdater::~CRoomViewPartSnapshotUpdater() {
  // Detach the protocol while it still exists; the base would do it after it is gone.
  SetLogicServer(nullptr);
  m_protocol.RemoveEventHandler(this);
}

bool CRoomViewPartSnapshotUpdater::RequestSnapshot() {
  IModifiableRoomData* room = GetModifiableRoomData();
  if (room == nullptr) {
    return false;
  }
  int first = kNoTable;
  int last = kNoTable;
  room->GetTableRange(&first, &last);
  return m_protocol.SendViewPartRequest(first, last, kWholeRange, kWholeRange);
}

bool CRoomViewPartSnapshotUpdater::RequestTableRange(int first, int last) {
  if (first < 0 || last < 0 || first > last) {
    return false;
  }
  if (first == m_previousFirst && last == m_previousLast) {
    return false;
  }
  const NewPart part = ComputeNewPart(first, last, m_previousFirst, m_previousLast);
  if (!m_protocol.SendViewPartRequest(first, last, part.First, part.Last)) {
    return false;
  }
  m_previousFirst = first;
  m_previousLast = last;
  return true;
}

void CRoomViewPartSnapshotUpdater::OnViewPart(int tableCount, const TableRecord* tables,
                                              int playerCount, const PlayerRecord* players) {
  if ((tableCount > 0 && tables == nullptr) || (playerCount > 0 && players == nullptr)) {
    return;
  }
  IModifiableRoomData* room = GetModifiableRoomData();
  IGameRoom* gameRoom = GetGameRoom();
  if (room == nullptr || gameRoom == nullptr) {
    return;
  }
  for (int i = 0; i < tableCount; ++i) {
    ITable* table =
        room->IsTableInRange(tables[i].TableNo) ? room->GetTable(tables[i].TableNo) : nullptr;
    if (table != nullptr) {
      table->StageTableRecord(&tables[i]);
    }
  }
  const int ownSession = room->GetSessionId();
  // A list that brings mostly new players is kept by the room data instead of copied, so
  // that a room's first snapshot lays its players' records down once, not twice.
  IPlayerListAdopter* adopter = dynamic_cast<IPlayerListAdopter*>(room);
  std::vector<PlayerRecord> list;
  if (adopter != nullptr && MostlyNew(*room, playerCount, players, ownSession) &&
      m_protocol.TakePlayerList(players, &list) &&
      list.size() == static_cast<size_t>(playerCount)) {
    adopter->AdoptPlayers(std::move(list), ownSession);
    std::vector<PlayerRecord>().swap(list);  // what the room data did not keep goes now
  } else {
    for (int i = 0; i < playerCount; ++i) {
      const int session = players[i].SessionId;
      if (session != kNoSession && session != ownSession) {
        room->AddOrUpdatePlayer(&players[i]);
      }
    }
  }
  // Restaging emptied the seats and watchers of the listed tables, and the snapshot never
  // carries the local player's own record: put it back where it sits, plays or watches.
  IPlayer* self = room->GetSelfPlayer();
  ITable* selfTable = self != nullptr ? self->GetTable() : nullptr;
  if (selfTable != nullptr) {
    if (self->IsOnSeat()) {
      selfTable->SeatPlayer(self);
    } else {
      selfTable->AddWatcher(self);
    }
  }
  if (m_handlers != nullptr) {
    m_handlers->Fire(&IRoomDataUpdateEvent::OnViewPartApplied, gameRoom);
  }
}

CTimedRoomViewPartSnapshotUpdater::CTimedRoomViewPartSnapshotUpdater(
    int roomId, RoomDataUpdateHandlers* handlers, UINT delayMs)
    : CRoomViewPartSnapshotUpdater(roomId, handlers), m_delayMs(delayMs) {}

CTimedRoomViewPartSnapshotUpdater::~CTimedRoomViewPartSnapshotUpdater() {
  KillTimer(kViewPartTimerId);
}

bool CTimedRoomViewPartSnapshotUpdater::RequestTableRange(int first, int last) {
  m_pendingFirst = first;
  m_pendingLast = last;
  return SetTimer(kViewPartTimerId, m_delayMs);
}

void CTimedRoomViewPartSnapshotUpdater::OnTimer(UINT timerId) {
  if (timerId != kViewPartTimerId) {
    return;
  }
  // One request per rest: the timer stops here and the next range call starts it again.
  KillTimer(kViewPartTimerId);
  if (m_pendingFirst == kNoTable || m_pendingLast == kNoTable) {
    return;
  }
  const int first = m_pendingFirst;
  const int last = m_pendingLast;
  m_pendingFirst = kNoTable;
  m_pendingLast = kNoTable;
  CRoomViewPartSnapshotUpdater::RequestTableRange(first, last);
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
