#include "room/model/PlayerRecordStore.h"

#include <algorithm>
#include <functional>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

std::vector<CPlayerRecordStore::Block>::iterator CPlayerRecordStore::BlockOf(
    const PlayerRecord* record) {
  // Records of different blocks are compared through std::less, which orders any pointers.
  const std::less<const PlayerRecord*> before;
  return std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& block) {
    const PlayerRecord* first = block.records.data();
    return !before(record, first) && before(record, first + block.records.size());
  });
}

PlayerRecord* CPlayerRecordStore::Make(const PlayerRecord& from) {
  if (m_free.empty()) {
    return new PlayerRecord(from);
  }
  PlayerRecord* record = m_free.back();
  m_free.pop_back();
  ++BlockOf(record)->inUse;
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
  if (--block->inUse > 0) {
    m_free.push_back(record);
    return;
  }
  // The last record in use: the block goes, and its free records with it.
  const PlayerRecord* first = block->records.data();
  const PlayerRecord* end = first + block->records.size();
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
  const size_t count = records.size();
  // Moving the vector keeps its records where they are.
  m_blocks.push_back(Block{std::move(records), count});
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
