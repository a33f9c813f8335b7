// CPlayerRecordStore: the memory of one room's player records. A record is made on its own,
// or lies in a block that the room took over whole: the decoded player list of a snapshot
// that brought mostly new players, whose records become theirs where they are instead of
// being copied. A block's records given back are handed out again before anything is allocated,
// and the block goes once none of its records is in use, so the store keeps no more than
// the room's players need. Owned by the room data; every record it gave out must be given
// back before it goes. UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "room/model/PlayerRecord.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

class CPlayerRecordStore {
 public:
  CPlayerRecordStore() = default;
  CPlayerRecordStore(const CPlayerRecordStore&) = delete;
  CPlayerRecordStore& operator=(const CPlayerRecordStore&) = delete;

  // A copy of from: a free record of a block, else one of its own.
  PlayerRecord* Make(const PlayerRecord& from);
  // Takes a record made here or taken over back.
  void Give(PlayerRecord* record);
  // Takes over the records where they lie; each is in use until it is given back.
  void TakeOver(std::vector<PlayerRecord>&& records);

  // Records taken over and free, and blocks kept (for tests).
  size_t FreeRecords() const { return m_free.size(); }
  size_t Blocks() const { return m_blocks.size(); }

 private:
  struct Block {
    std::vector<PlayerRecord> records;
    size_t inUse;
  };
  using BlockMap = std::map<const PlayerRecord*, Block, std::less<const PlayerRecord*>>;
  // The block that holds the record, or end.
  BlockMap::iterator BlockOf(const PlayerRecord* record);

  BlockMap m_blocks;                  // by their first record; one per list still in use
  std::vector<PlayerRecord*> m_free;  // records of the blocks that are not in use
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
