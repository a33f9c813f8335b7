/*
 * Keeps one room's state: table objects for a contiguous range of table numbers, the players keyed
 * by session id, and which player is the local user. Records reach FilePlayer, which either
 * updates a known player, reuses a spare map node, takes over a decoded record where it lies, or
 * copies it, and then seats the player or adds it as a watcher at its table. Each session
 * remembers the tables it was entered at, in its player's place list or, before it has a player,
 * in a stray list, so that moves and removals make those tables forget it. Map nodes of removed
 * players are kept as spares for later players.
 */
#include "room/model/RoomData.h"

#include <algorithm>
#include <utility>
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

CRoomData::CRoomData(int serverId, int roomId, uint16_t roomKind, IUserIdentity* identity,
                     IUserProfile* profile, const char* configXml)
    : m_serverId(serverId),
      m_roomId(roomId),
      m_roomKind(roomKind),
      m_configXml(configXml != nullptr ? configXml : ""),
      m_identity(identity),
      m_profile(profile),
      m_selfUserId(identity != nullptr ? identity->GetUserId() : -1) {
  m_spares.reserve(kSparePlayers);  // so that keeping a player that left never allocates
  ApplyConfig();
}

CRoomData::~CRoomData() { Reset(); }

// Returns to no tables and no players; seat count goes back to the default, while the table
// configuration set, permissions and group keep their values until ApplyConfig runs again.
void CRoomData::Reset() {
  m_ownSessionId = kNoSession;
  m_selfPlayer = nullptr;
  m_tables.clear();
  m_strayPlaces.clear();
  m_players.clear();
  m_spares.clear();
  m_firstTableNo = kNoTable;
  m_lastTableNo = kNoTable;
  m_seatCount = kDefaultSeatCount;
}

void CRoomData::ApplyConfig() {
  RoomConfig config;
  // A configuration that fails to parse changes nothing, so after ReloadConfig the seat count
  // stays at the default of 4.
  if (!ParseRoomConfig(m_configXml.c_str(), &config)) {
    return;
  }
  if (config.HasSeatCount) m_seatCount = config.SeatCount;
  if (config.HasTableConfigSet) m_tableConfigSet = config.TableConfigSet;
  m_replayAllowed = config.ReplayAllowed;
  m_observingAllowed = config.ObservingAllowed;
  m_hasGroup = config.HasGroup;
  m_groupId = config.GroupId;
}

int CRoomData::GetServerId() { return m_serverId; }
int CRoomData::GetRoomId() { return m_roomId; }
uint16_t CRoomData::GetRoomKind() { return m_roomKind; }
const char* CRoomData::GetConfigXml() { return m_configXml.c_str(); }
int CRoomData::GetTableConfigSet() { return m_tableConfigSet; }
bool CRoomData::IsReplayAllowed() { return m_replayAllowed; }
bool CRoomData::IsObservingAllowed() { return m_observingAllowed; }
int CRoomData::GetPlayerCount() { return static_cast<int>(m_players.size()); }
int CRoomData::GetTableCount() { return static_cast<int>(m_tables.size()); }
bool CRoomData::HasGroup() { return m_hasGroup; }
const wchar_t* CRoomData::GetGroupId() { return m_groupId.c_str(); }
// Asks the identity each time, whereas FilePlayer matches records against the user id captured at
// construction.
int CRoomData::GetSelfUserId() { return m_identity != nullptr ? m_identity->GetUserId() : -1; }
const wchar_t* CRoomData::GetSelfUserName() {
  return m_identity != nullptr ? m_identity->GetUserName() : nullptr;
}
IUserIdentity* CRoomData::GetUserIdentity() { return m_identity; }
IUserProfile* CRoomData::GetUserProfile() { return m_profile; }
int CRoomData::GetSessionId() { return m_ownSessionId; }
IPlayer* CRoomData::GetSelfPlayer() { return m_selfPlayer; }
ITable* CRoomData::GetSelfTable() {
  return m_selfPlayer != nullptr ? m_selfPlayer->GetTable() : nullptr;
}

bool CRoomData::IsSelfUser(int sessionId) {
  return m_selfPlayer != nullptr && m_selfPlayer->GetSessionId() == sessionId;
}

bool CRoomData::IsSelfAtTable(int tableNo) {
  if (tableNo == kNoTable || m_selfPlayer == nullptr) {
    return false;
  }
  ITable* table = m_selfPlayer->GetTable();
  return table != nullptr && table->GetTableNo() == tableNo;
}

bool CRoomData::IsSelfAtSeat(int tableNo, uint8_t seat) {
  return IsSelfAtTable(tableNo) && m_selfPlayer->GetSeatNo() == seat;
}

bool CRoomData::IsSelfSeated() { return m_selfPlayer != nullptr && m_selfPlayer->IsOnSeat(); }

void CRoomData::GetTableRange(int* first, int* last) {
  if (first != nullptr) *first = m_firstTableNo;
  if (last != nullptr) *last = m_lastTableNo;
}

uint8_t CRoomData::GetSeatCount() { return m_seatCount; }

// Example: after CreateTables(10, 19), tables 10 and 19 are in range and 9 and 20 are not.
bool CRoomData::IsTableInRange(int tableNo) {
  return tableNo != kNoTable && !m_tables.empty() && m_firstTableNo <= tableNo &&
         tableNo <= m_lastTableNo;
}

void CRoomData::VisitPlayers(IPlayerVisitor* visitor) {
  if (visitor == nullptr) {
    return;
  }
  // The visitor may remove players; walk the session ids (in order) and look each one up
  // again.
  std::vector<int> sessions;
  sessions.reserve(m_players.size());
  for (const auto& entry : m_players) sessions.push_back(entry.first);
  // Sorting hands the visitor ascending session ids instead of the hash order; a false return from
  // Visit stops the walk.
  std::sort(sessions.begin(), sessions.end());
  for (int session : sessions) {
    IPlayer* player = FindPlayer(session);
    if (player != nullptr && !visitor->Visit(player)) return;
  }
}

void CRoomData::VisitTables(ITableVisitor* visitor) {
  if (visitor != nullptr) {
    VisitTablesInRange(m_firstTableNo, m_lastTableNo, visitor);
  }
}

void CRoomData::VisitTablesInRange(int first, int last, ITableVisitor* visitor) {
  // A range that reaches outside the created tables visits nothing, not even its overlapping part.
  // With no tables both bounds are kNoTable (-1), so only (-1, -1) passes and GetTable(-1) then
  // returns null at once.
  if (visitor == nullptr || first < m_firstTableNo || last > m_lastTableNo) {
    return;
  }
  for (int tableNo = first; tableNo <= last; ++tableNo) {
    ITable* table = GetTable(tableNo);
    if (table == nullptr || !visitor->Visit(table)) return;
  }
}

CTable* CRoomData::TableAt(int tableNo) const {
  if (tableNo == kNoTable || m_tables.empty() || tableNo < m_firstTableNo ||
      tableNo > m_lastTableNo) {
    return nullptr;
  }
  // Tables are stored densely from m_firstTableNo: in the range 10..19, table 12 sits at index 2.
  return m_tables[static_cast<size_t>(tableNo - m_firstTableNo)].get();
}

ITable* CRoomData::GetTable(int tableNo) { return TableAt(tableNo); }

IPlayer* CRoomData::FindPlayer(int sessionId) {
  auto it = m_players.find(sessionId);
  return it != m_players.end() ? &it->second.player : nullptr;
}

IPlayer* CRoomData::FindPlayerById(int userId) {
  // The lowest session id of the user, whatever order the hash keeps.
  PlayerMap::value_type* found = nullptr;
  for (auto& entry : m_players) {
    if (entry.second.player.GetUserId() == userId &&
        (found == nullptr || entry.first < found->first)) {
      found = &entry;
    }
  }
  return found != nullptr ? &found->second.player : nullptr;
}

void CRoomData::ReloadConfig() {
  Reset();
  ApplyConfig();
}

void CRoomData::SetSessionId(int sessionId) { m_ownSessionId = sessionId; }

void CRoomData::CreateTables(int first, int last) {
  // A single-table range (first = last) creates no table. Negative numbers and ranges
  // wider than any room are refused rather than allocated.
  if (first == kNoTable || last == kNoTable || first >= last || first < 0 ||
      int64_t{last} - first + 1 > kMaxTableCount) {
    return;
  }
  // Replacing the tables drops every place list as well, since the tables those lists named no
  // longer exist.
  m_tables.clear();
  m_strayPlaces.clear();
  for (auto& entry : m_players) entry.second.places.clear();
  m_firstTableNo = first;
  m_lastTableNo = last;
  m_tables.reserve(static_cast<size_t>(last - first + 1));
  for (int tableNo = first; tableNo <= last; ++tableNo) {
    m_tables.emplace_back(new CTable(tableNo, this, this));
  }
}

void CRoomData::SetSeatCount(uint8_t count) { m_seatCount = count; }

// Up to kInline numbers are kept inline; the first push beyond that copies them into m_spilled,
// and every later push goes there.
void CRoomData::CPlaceList::push_back(int tableNo) {
  if (m_spilled.empty() && m_count < kInline) {
    m_inline[m_count++] = tableNo;
    return;
  }
  if (m_spilled.empty()) m_spilled.assign(m_inline, m_inline + m_count);
  m_spilled.push_back(tableNo);
}

void CRoomData::OnPlaceTaken(int sessionId, int tableNo) {
  // Few entries per session: a player sits or watches at one table at a time, so the list
  // is pruned of tables that no longer hold it before it grows past a handful.
  constexpr size_t kPlacesBeforePrune = 8;
  auto resident = m_players.find(sessionId);
  // A session that has no player yet keeps its places in m_strayPlaces, so RemovePlayerById can
  // still make those tables forget it.
  CPlaceList& places =
      resident != m_players.end() ? resident->second.places : m_strayPlaces[sessionId];
  // A table already listed is not added twice.
  for (int listed : places) {
    if (listed == tableNo) return;
  }
  // At eight entries the list is rebuilt with only the tables whose HoldsSession still reports the
  // session, and the new table is then appended.
  if (places.size() >= kPlacesBeforePrune) {
    CPlaceList held;
    for (int listed : places) {
      const CTable* table = TableAt(listed);
      if (table != nullptr && table->HoldsSession(sessionId)) held.push_back(listed);
    }
    places = std::move(held);
  }
  places.push_back(tableNo);
}

void CRoomData::LeaveOldPlace(int sessionId, int oldTableNo, uint8_t oldSeat, bool oldWatching,
                              CPlayer& player) {
  if (oldTableNo == kNoTable) {
    return;
  }
  // The player already holds the staged record, so its getters give the new position; the old
  // table forgets the session only when table, seat or watching state differ from the saved
  // values.
  const bool moved = player.GetTableNo() != oldTableNo || player.GetSeatNo() != oldSeat ||
                     player.IsWatchingTable() != oldWatching;
  if (moved) {
    if (CTable* table = TableAt(oldTableNo)) table->ForgetSession(sessionId);
  }
}

IPlayer* CRoomData::AddOrUpdatePlayer(const PlayerRecord* record) {
  return FilePlayer(record, nullptr, nullptr);
}

void CRoomData::AdoptPlayers(std::vector<PlayerRecord>&& records, int skipSession) {
  m_players.reserve(m_players.size() + records.size());
  // Only the take-over branch of FilePlayer sets took, so records that were skipped, rejected, or
  // filed as updates or spare reuses stay false here.
  std::vector<bool> taken(records.size(), false);
  bool anyTaken = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].SessionId == skipSession) continue;
    bool took = false;
    FilePlayer(&records[i], &records[i], &took);
    taken[i] = took;
    anyTaken = anyTaken || took;
  }
  if (!anyTaken) {
    return;  // every record was copied or skipped: the list goes with the caller's vector
  }
  // Address and size are saved before the move because records may not be used after it; moving
  // the vector keeps its buffer, so first still points at the taken records.
  PlayerRecord* const first = records.data();
  const size_t count = records.size();
  m_records.TakeOver(std::move(records));
  // TakeOver counts every record as in use; each record not taken is given back at once. Example:
  // of 5 records with 2 taken, the block ends with 2 in use and 3 on the free list.
  for (size_t i = 0; i < count; ++i) {
    if (!taken[i]) m_records.Give(first + i);
  }
}

CPlayer* CRoomData::FilePlayer(const PlayerRecord* record, PlayerRecord* takeable, bool* taken) {
  // A record that the reader never filled (Size not set) is no player.
  if (record == nullptr || record->Size != kPlayerRecordSize || record->SessionId == kNoSession) {
    return nullptr;
  }
  const int key = record->SessionId;
  CPlayer* player = nullptr;
  auto it = m_players.find(key);
  if (it != m_players.end()) {
    player = &it->second.player;
    // The old position is saved before StageRecord so that LeaveOldPlace can tell whether the
    // player moved.
    const int oldTableNo = player->GetTableNo();
    const uint8_t oldSeat = player->GetSeatNo();
    const bool oldWatching = player->IsWatchingTable();
    player->StageRecord(record);
    LeaveOldPlace(key, oldTableNo, oldSeat, oldWatching, *player);
  } else if (!m_spares.empty()) {
    PlayerMap::node_type spare = std::move(m_spares.back());
    m_spares.pop_back();
    // A spare node still holds its previous player object; its key is rewritten and Restart loads
    // the new record before the node goes back into the map.
    spare.key() = key;
    player = &spare.mapped().player;
    player->Restart(*record);
    m_players.insert(std::move(spare));
  } else if (takeable != nullptr) {
    player = &m_players.try_emplace(key, takeable, m_records, this).first->second.player;
    *taken = true;
  } else {
    player = &m_players.try_emplace(key, *record, this, &m_records).first->second.player;
  }
  // On every path the player is then entered at its table as seated or watching; a player at no
  // table is entered nowhere.
  if (ITable* table = player->GetTable()) {
    if (player->IsOnSeat()) {
      table->SeatPlayer(player);
    } else {
      table->AddWatcher(player);
    }
  }
  // Matching by user id means the last record filed for the local user decides the own session id
  // and the self player.
  if (record->UserId == m_selfUserId) {
    m_ownSessionId = key;
    m_selfPlayer = player;
  }
  return player;
}

void CRoomData::RemovePlayer(IPlayer* player) {
  if (player != nullptr) {
    RemovePlayerById(player->GetSessionId());
  }
}

void CRoomData::ForgetPlaces(int sessionId, CPlaceList& places) {
  for (int tableNo : places) {
    if (CTable* table = TableAt(tableNo)) table->ForgetSession(sessionId);
  }
  places.clear();
}

void CRoomData::RemovePlayerById(int sessionId) {
  auto it = m_players.find(sessionId);
  if (it == m_players.end()) {
    return;
  }
  // Entries may be left on more than one table (a move the server reported only through
  // a table's own events), so every table that entered the session forgets it.
  ForgetPlaces(sessionId, it->second.places);
  if (!m_strayPlaces.empty()) {
    auto stray = m_strayPlaces.find(sessionId);
    if (stray != m_strayPlaces.end()) {
      ForgetPlaces(sessionId, stray->second);
      m_strayPlaces.erase(stray);
    }
  }
  // The self pointer is cleared before the node leaves the map, so it never names a player kept
  // among the spares.
  if (m_selfPlayer == &it->second.player) {
    m_selfPlayer = nullptr;
  }
  PlayerMap::node_type left = m_players.extract(it);
  // Once kSparePlayers (100) spares are kept, the extracted node is destroyed when left goes out
  // of scope.
  if (m_spares.size() < kSparePlayers) m_spares.push_back(std::move(left));
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
