#include "room/model/RoomData.h"

#include <algorithm>
#include <vector>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

// Players that left and are kept for reuse: enough for the leaves of one event packet.
constexpr size_t kSparePlayers = 100;

}  // namespace

CRoomData::CRoomData(int serverId, int roomId, uint16_t roomKind, IUserIdentity* identity, IUserProfile* profile,
                     const char* configXml)
    : serverId_(serverId),
      roomId_(roomId),
      roomKind_(roomKind),
      configXml_(configXml != nullptr ? configXml : ""),
      identity_(identity),
      profile_(profile),
      selfUserId_(identity != nullptr ? identity->GetUserId() : -1) {
    spares_.reserve(kSparePlayers);  // so that keeping a player that left never allocates
    ApplyConfig();
}

CRoomData::~CRoomData() { Reset(); }

void CRoomData::Reset() {
    ownSessionId_ = kNoSession;
    selfPlayer_ = nullptr;
    tables_.clear();
    strayPlaces_.clear();
    players_.clear();
    spares_.clear();
    firstTableNo_ = kNoTable;
    lastTableNo_ = kNoTable;
    seatCount_ = kDefaultSeatCount;
}

void CRoomData::ApplyConfig() {
    RoomConfig config;
    if (!ParseRoomConfig(configXml_.c_str(), &config)) {
        return;
    }
    if (config.HasSeatCount) seatCount_ = config.SeatCount;
    if (config.HasTableConfigSet) tableConfigSet_ = config.TableConfigSet;
    replayAllowed_ = config.ReplayAllowed;
    observingAllowed_ = config.ObservingAllowed;
    hasGroup_ = config.HasGroup;
    groupId_ = config.GroupId;
}

int CRoomData::GetServerId() { return serverId_; }
int CRoomData::GetRoomId() { return roomId_; }
uint16_t CRoomData::GetRoomKind() { return roomKind_; }
const char* CRoomData::GetConfigXml() { return configXml_.c_str(); }
int CRoomData::GetTableConfigSet() { return tableConfigSet_; }
bool CRoomData::IsReplayAllowed() { return replayAllowed_; }
bool CRoomData::IsObservingAllowed() { return observingAllowed_; }
int CRoomData::GetPlayerCount() { return static_cast<int>(players_.size()); }
int CRoomData::GetTableCount() { return static_cast<int>(tables_.size()); }
bool CRoomData::HasGroup() { return hasGroup_; }
const wchar_t* CRoomData::GetGroupId() { return groupId_.c_str(); }
int CRoomData::GetSelfUserId() { return identity_ != nullptr ? identity_->GetUserId() : -1; }
const wchar_t* CRoomData::GetSelfUserName() { return identity_ != nullptr ? identity_->GetUserName() : nullptr; }
IUserIdentity* CRoomData::GetUserIdentity() { return identity_; }
IUserProfile* CRoomData::GetUserProfile() { return profile_; }
int CRoomData::GetSessionId() { return ownSessionId_; }
IPlayer* CRoomData::GetSelfPlayer() { return selfPlayer_; }
ITable* CRoomData::GetSelfTable() { return selfPlayer_ != nullptr ? selfPlayer_->GetTable() : nullptr; }

bool CRoomData::IsSelfUser(int sessionId) {
    return selfPlayer_ != nullptr && selfPlayer_->GetSessionId() == sessionId;
}

bool CRoomData::IsSelfAtTable(int tableNo) {
    if (tableNo == kNoTable || selfPlayer_ == nullptr) {
        return false;
    }
    ITable* table = selfPlayer_->GetTable();
    return table != nullptr && table->GetTableNo() == tableNo;
}

bool CRoomData::IsSelfAtSeat(int tableNo, uint8_t seat) {
    return IsSelfAtTable(tableNo) && selfPlayer_->GetSeatNo() == seat;
}

bool CRoomData::IsSelfSeated() { return selfPlayer_ != nullptr && selfPlayer_->IsOnSeat(); }

void CRoomData::GetTableRange(int* first, int* last) {
    if (first != nullptr) *first = firstTableNo_;
    if (last != nullptr) *last = lastTableNo_;
}

uint8_t CRoomData::GetSeatCount() { return seatCount_; }

bool CRoomData::IsTableInRange(int tableNo) {
    return tableNo != kNoTable && !tables_.empty() && firstTableNo_ <= tableNo && tableNo <= lastTableNo_;
}

void CRoomData::VisitPlayers(IPlayerVisitor* visitor) {
    if (visitor == nullptr) {
        return;
    }
    // The visitor may remove players; walk the session ids (in order) and look each one up
    // again.
    std::vector<int> sessions;
    sessions.reserve(players_.size());
    for (const auto& entry : players_) sessions.push_back(entry.first);
    std::sort(sessions.begin(), sessions.end());
    for (int session : sessions) {
        IPlayer* player = FindPlayer(session);
        if (player != nullptr && !visitor->Visit(player)) return;
    }
}

void CRoomData::VisitTables(ITableVisitor* visitor) {
    if (visitor != nullptr) {
        VisitTablesInRange(firstTableNo_, lastTableNo_, visitor);
    }
}

void CRoomData::VisitTablesInRange(int first, int last, ITableVisitor* visitor) {
    if (visitor == nullptr || first < firstTableNo_ || last > lastTableNo_) {
        return;
    }
    for (int tableNo = first; tableNo <= last; ++tableNo) {
        ITable* table = GetTable(tableNo);
        if (table == nullptr || !visitor->Visit(table)) return;
    }
}

CTable* CRoomData::TableAt(int tableNo) const {
    if (tableNo == kNoTable || tables_.empty() || tableNo < firstTableNo_ || tableNo > lastTableNo_) {
        return nullptr;
    }
    return tables_[static_cast<size_t>(tableNo - firstTableNo_)].get();
}

ITable* CRoomData::GetTable(int tableNo) { return TableAt(tableNo); }

IPlayer* CRoomData::FindPlayer(int sessionId) {
    auto it = players_.find(sessionId);
    return it != players_.end() ? it->second.player.get() : nullptr;
}

IPlayer* CRoomData::FindPlayerById(int userId) {
    // The lowest session id of the user, whatever order the hash keeps.
    const PlayerMap::value_type* found = nullptr;
    for (const auto& entry : players_) {
        if (entry.second.player->GetUserId() == userId && (found == nullptr || entry.first < found->first)) {
            found = &entry;
        }
    }
    return found != nullptr ? found->second.player.get() : nullptr;
}

void CRoomData::ReloadConfig() {
    Reset();
    ApplyConfig();
}

void CRoomData::SetSessionId(int sessionId) { ownSessionId_ = sessionId; }

void CRoomData::CreateTables(int first, int last) {
    // A single-table range (first = last) creates no table. Negative numbers and ranges
    // wider than any room are refused rather than allocated.
    if (first == kNoTable || last == kNoTable || first >= last || first < 0 ||
        int64_t{last} - first + 1 > kMaxTableCount) {
        return;
    }
    tables_.clear();
    strayPlaces_.clear();
    for (auto& entry : players_) entry.second.places.clear();
    firstTableNo_ = first;
    lastTableNo_ = last;
    tables_.reserve(static_cast<size_t>(last - first + 1));
    for (int tableNo = first; tableNo <= last; ++tableNo) {
        tables_.emplace_back(new CTable(tableNo, this, this));
    }
}

void CRoomData::SetSeatCount(uint8_t count) { seatCount_ = count; }

void CRoomData::OnPlaceTaken(int sessionId, int tableNo) {
    // Few entries per session: a player sits or watches at one table at a time, so the list
    // is pruned of tables that no longer hold it before it grows past a handful.
    constexpr size_t kPlacesBeforePrune = 8;
    auto resident = players_.find(sessionId);
    std::vector<int>& places = resident != players_.end() ? resident->second.places : strayPlaces_[sessionId];
    for (int listed : places) {
        if (listed == tableNo) return;
    }
    if (places.size() >= kPlacesBeforePrune) {
        std::vector<int> held;
        for (int listed : places) {
            const CTable* table = TableAt(listed);
            if (table != nullptr && table->HoldsSession(sessionId)) held.push_back(listed);
        }
        places.swap(held);
    }
    places.push_back(tableNo);
}

void CRoomData::LeaveOldPlace(int sessionId, int oldTableNo, uint8_t oldSeat, bool oldWatching, CPlayer& player) {
    if (oldTableNo == kNoTable) {
        return;
    }
    const bool moved = player.GetTableNo() != oldTableNo || player.GetSeatNo() != oldSeat ||
                       player.IsWatchingTable() != oldWatching;
    if (moved) {
        if (CTable* table = TableAt(oldTableNo)) table->ForgetSession(sessionId);
    }
}

IPlayer* CRoomData::AddOrUpdatePlayer(const PlayerRecord* record) {
    // A record that the reader never filled (Size not set) is no player.
    if (record == nullptr || record->Size != kPlayerRecordSize || record->SessionId == kNoSession) {
        return nullptr;
    }
    const int key = record->SessionId;
    CPlayer* player = nullptr;
    auto it = players_.find(key);
    if (it != players_.end()) {
        player = it->second.player.get();
        const int oldTableNo = player->GetTableNo();
        const uint8_t oldSeat = player->GetSeatNo();
        const bool oldWatching = player->IsWatchingTable();
        player->StageRecord(record);
        LeaveOldPlace(key, oldTableNo, oldSeat, oldWatching, *player);
    } else if (!spares_.empty()) {
        PlayerMap::node_type spare = std::move(spares_.back());
        spares_.pop_back();
        spare.key() = key;
        player = spare.mapped().player.get();
        player->Restart(*record);
        players_.insert(std::move(spare));
    } else {
        player = new CPlayer(*record, this);
        players_[key].player.reset(player);
    }
    if (ITable* table = player->GetTable()) {
        if (player->IsOnSeat()) {
            table->SeatPlayer(player);
        } else {
            table->AddWatcher(player);
        }
    }
    if (record->UserId == selfUserId_) {
        ownSessionId_ = key;
        selfPlayer_ = player;
    }
    return player;
}

void CRoomData::RemovePlayer(IPlayer* player) {
    if (player != nullptr) {
        RemovePlayerById(player->GetSessionId());
    }
}

void CRoomData::ForgetPlaces(int sessionId, std::vector<int>& places) {
    for (int tableNo : places) {
        if (CTable* table = TableAt(tableNo)) table->ForgetSession(sessionId);
    }
    places.clear();
}

void CRoomData::RemovePlayerById(int sessionId) {
    auto it = players_.find(sessionId);
    if (it == players_.end()) {
        return;
    }
    // Entries may be left on more than one table (a move the server reported only through
    // a table's own events), so every table that entered the session forgets it.
    ForgetPlaces(sessionId, it->second.places);
    if (!strayPlaces_.empty()) {
        auto stray = strayPlaces_.find(sessionId);
        if (stray != strayPlaces_.end()) {
            ForgetPlaces(sessionId, stray->second);
            strayPlaces_.erase(stray);
        }
    }
    if (selfPlayer_ == it->second.player.get()) {
        selfPlayer_ = nullptr;
    }
    PlayerMap::node_type left = players_.extract(it);
    if (spares_.size() < kSparePlayers) spares_.push_back(std::move(left));
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
