#include "room/model/PlayerRecordStore.h"

#include <algorithm>
#include <utility>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CPlayerRecordStore::BlockMap::iterator CPlayerRecordStore::BlockOf(const PlayerRecord* record) {
  auto block = m_blocks.upper_bound(record);
  if (block == m_blocks.begin()) {
    return m_blocks.end();
  }
  --block;
  // Records of different blocks are compared through std::less, which orders any pointers.
  const std::less<const PlayerRecord*> before;
  return before(record, block->first + block->second.records.size()) ? block : m_blocks.end();
}

PlayerRecord* CPlayerRecordStore::Make(const PlayerRecord& from) {
  if (m_free.empty()) {
    return new PlayerRecord(from);
  }
  PlayerRecord* record = m_free.back();
  m_free.pop_back();
  ++BlockOf(record)->second.inUse;
  *record = from;
  return record;
}

void CPlayerRecordStore::Give(PlayerRecord* record) {
  if (record == nullptr) {
    return;
  }
  auto block = BlockOf(record);
  if (block == m_blocks.end()) {
    delete record;
    return;
  }
  if (--block->second.inUse > 0) {
    m_free.push_back(record);
    return;
  }
  // The last record in use: the block goes, and its free records with it.
  const PlayerRecord* first = block->first;
  const PlayerRecord* end = first + block->second.records.size();
  const std::less<const PlayerRecord*> before;
  m_free.erase(std::remove_if(m_free.begin(), m_free.end(),
                              [&](const PlayerRecord* free) {
                                return !before(free, first) && before(free, end);
                              }),
               m_free.end());
  m_blocks.erase(block);
}

void CPlayerRecordStore::TakeOver(std::vector<PlayerRecord>&& records) {
  if (records.empty()) {
    return;
  }
  const PlayerRecord* first = records.data();
  const size_t count = records.size();
  // Moving the vector keeps its records where they are.
  m_blocks.emplace(first, Block{std::move(records), count});
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
