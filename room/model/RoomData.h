// CRoomData: everything the room client knows about one open room (see IRoomData.h).
// Embedded in the game room and destroyed with it; owns its tables and players. Tables
// number first..last of the range the server gave on entering; players are hashed by their
// session id, and for each session the tables it was entered at are indexed, so a player
// leaving costs its own places only. A few players that left are kept to be reused by the
// next that enter (their records are large). The players' records come from the room's
// record store, which can take a snapshot's decoded player list over whole (AdoptPlayers)
// so that those records are not copied. Changes land in the pending copies of players and
// tables; the room data never commits them. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "room/model/IPlayerListAdopter.h"
#include "room/model/IRoomData.h"
#include "room/model/Player.h"
#include "room/model/PlayerRecordStore.h"
#include "room/model/RoomConfig.h"
#include "room/model/Table.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CRoomData final : public IModifiableRoomData,
                        public IPlayerListAdopter,
                        private ITablePlaceListener {
 public:
  // identity and profile are the host's, held unowned; configXml is UTF-8 and copied.
  CRoomData(int serverId, int roomId, uint16_t roomKind, IUserIdentity* identity,
            IUserProfile* profile, const char* configXml);
  ~CRoomData();
  CRoomData(const CRoomData&) = delete;
  CRoomData& operator=(const CRoomData&) = delete;

  int GetServerId() override;
  int GetRoomId() override;
  uint16_t GetRoomKind() override;
  const char* GetConfigXml() override;
  int GetTableConfigSet() override;
  bool IsReplayAllowed() override;
  bool IsObservingAllowed() override;
  int GetPlayerCount() override;
  int GetTableCount() override;
  bool HasGroup() override;
  const wchar_t* GetGroupId() override;
  int GetSelfUserId() override;
  const wchar_t* GetSelfUserName() override;
  IUserIdentity* GetUserIdentity() override;
  IUserProfile* GetUserProfile() override;
  int GetSessionId() override;
  IPlayer* GetSelfPlayer() override;
  ITable* GetSelfTable() override;
  bool IsSelfUser(int sessionId) override;
  bool IsSelfAtTable(int tableNo) override;
  bool IsSelfAtSeat(int tableNo, uint8_t seat) override;
  bool IsSelfSeated() override;
  void GetTableRange(int* first, int* last) override;
  uint8_t GetSeatCount() override;
  bool IsTableInRange(int tableNo) override;
  void VisitPlayers(IPlayerVisitor* visitor) override;
  void VisitTables(ITableVisitor* visitor) override;
  void VisitTablesInRange(int first, int last, ITableVisitor* visitor) override;
  ITable* GetTable(int tableNo) override;
  IPlayer* FindPlayer(int sessionId) override;
  IPlayer* FindPlayerById(int userId) override;

  void ReloadConfig() override;
  void SetSessionId(int sessionId) override;
  void CreateTables(int first, int last) override;
  void SetSeatCount(uint8_t count) override;
  IPlayer* AddOrUpdatePlayer(const PlayerRecord* record) override;
  void RemovePlayer(IPlayer* player) override;
  void RemovePlayerById(int sessionId) override;

  void AdoptPlayers(std::vector<PlayerRecord>&& records, int skipSession) override;

 private:
  void OnPlaceTaken(int sessionId, int tableNo) override;
  void Reset();
  // AddOrUpdatePlayer. A new player keeps takeable (the record itself, lying in a list the
  // store is about to take over) where it lies instead of a copy; *taken tells whether it
  // did.
  CPlayer* FilePlayer(const PlayerRecord* record, PlayerRecord* takeable, bool* taken);
  void ApplyConfig();
  CTable* TableAt(int tableNo) const;
  // The numbers of the tables that entered one session: nearly always one, held inline so
  // that filing a player allocates nothing for them.
  class CPlaceList {
   public:
    const int* begin() const { return m_spilled.empty() ? m_inline : m_spilled.data(); }
    const int* end() const { return begin() + size(); }
    size_t size() const { return m_spilled.empty() ? m_count : m_spilled.size(); }
    void push_back(int tableNo);
    void clear() {
      m_count = 0;
      m_spilled.clear();
    }

   private:
    static constexpr size_t kInline = 2;
    int m_inline[kInline] = {};
    size_t m_count = 0;          // of m_inline, while nothing spilled
    std::vector<int> m_spilled;  // all of them once more than kInline were listed
  };

  // Drops the session's seat and watcher entries from the table it sat or watched at,
  // when the update moved it elsewhere.
  void LeaveOldPlace(int sessionId, int oldTableNo, uint8_t oldSeat, bool oldWatching,
                     CPlayer& player);
  // Every table listed forgets the session; the list is emptied.
  void ForgetPlaces(int sessionId, CPlaceList& places);

  const int m_serverId;
  const int m_roomId;
  const uint16_t m_roomKind;
  std::wstring m_groupId;
  bool m_hasGroup = false;
  const std::string m_configXml;
  int m_tableConfigSet = 0;
  bool m_replayAllowed = false;
  bool m_observingAllowed = true;
  IUserIdentity* const m_identity;  // the host's; not owned
  IUserProfile* const m_profile;    // the host's; not owned
  int m_firstTableNo = kNoTable;
  int m_lastTableNo = kNoTable;
  uint8_t m_seatCount = kDefaultSeatCount;
  // The players' records: declared before the players, as it must outlive them.
  CPlayerRecordStore m_records;
  struct Resident {
    // The player is made in the map's own node, which keeps it where it is.
    template <class... Args>
    explicit Resident(Args&&... args) : player(std::forward<Args>(args)...) {}
    CPlayer player;
    // Numbers of the tables that entered the session: every table holding it is listed
    // (entries taken out since may still be listed).
    CPlaceList places;
  };
  using PlayerMap = std::unordered_map<int, Resident>;
  PlayerMap m_players;                            // by session id
  std::vector<PlayerMap::node_type> m_spares;     // players that left, to be reused
  std::vector<std::unique_ptr<CTable>> m_tables;  // index: number - first number
  // The places of sessions that no player of the room has (a table given another
  // player object), kept as for a resident.
  std::unordered_map<int, CPlaceList> m_strayPlaces;
  const int m_selfUserId;
  int m_ownSessionId = kNoSession;
  CPlayer* m_selfPlayer = nullptr;  // one of m_players, or null
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
