#include "room/model/TableDetail.h"

#include "room/model/IRoomData.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CTableDetail::CTableDetail(const TableRecord& record, IModifiableRoomData* roomData)
    : record_(record), roomData_(roomData) {}

bool CTableDetail::HoldsSession(int sessionId) const {
    for (const auto& seat : seats_) {
        if (seat.second == sessionId) return true;
    }
    for (const auto& watcher : watchers_) {
        if (watcher.second == sessionId) return true;
    }
    return false;
}

int CTableDetail::GetTableNo() { return record_.TableNo; }
bool CTableDetail::IsPlaying() { return (record_.TableFlags & kTablePlayingBit) != 0; }
bool CTableDetail::GetTableFlag() { return (record_.TableFlags & kTableFlagBit) != 0; }

IPlayer* CTableDetail::PlayerOf(int sessionId) {
    return roomData_ != nullptr ? roomData_->FindPlayer(sessionId) : nullptr;
}

void CTableDetail::WalkSeats(IPlayerOnSeatVisitor* visitor, bool stopOn) {
    if (roomData_ == nullptr || visitor == nullptr) {
        return;
    }
    // A seat count of 128 or more reads as negative here and visits no seat.
    const int seatCount = static_cast<int8_t>(roomData_->GetSeatCount());
    for (int seat = 0; seat < seatCount; ++seat) {
        auto it = seats_.find(static_cast<int8_t>(seat));
        IPlayer* player = it != seats_.end() ? PlayerOf(it->second) : nullptr;
        if (visitor->Visit(static_cast<uint8_t>(seat), player) == stopOn) {
            return;
        }
    }
}

void CTableDetail::VisitSeats(IPlayerOnSeatVisitor* visitor) { WalkSeats(visitor, false); }
void CTableDetail::FindSeat(IPlayerOnSeatVisitor* visitor) { WalkSeats(visitor, true); }

void CTableDetail::VisitWatchers(IPlayerVisitor* visitor) {
    if (roomData_ == nullptr || visitor == nullptr) {
        return;
    }
    // The walk's visitor may change this table; walk over a copy of the sessions.
    WatcherMap watchers = watchers_;
    for (const auto& watcher : watchers) {
        if (!visitor->Visit(PlayerOf(watcher.second))) return;
    }
}

void CTableDetail::VisitSeatWatchers(uint8_t seat, IPlayerVisitor* visitor) {
    if (roomData_ == nullptr || visitor == nullptr) {
        return;
    }
    auto range = watchers_.equal_range(static_cast<int8_t>(seat));
    WatcherMap watchers(range.first, range.second);
    for (const auto& watcher : watchers) {
        if (!visitor->Visit(PlayerOf(watcher.second))) return;
    }
}

int CTableDetail::GetSeatedCount() { return static_cast<int>(seats_.size()); }

IPlayer* CTableDetail::GetPlayerAtSeat(uint8_t seat) {
    auto it = seats_.find(static_cast<int8_t>(seat));
    return it != seats_.end() ? PlayerOf(it->second) : nullptr;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
