/*
 * Requests the view-part snapshot of a range of tables and decodes the answer into a snapshot the
 * protocol reuses. A request goes out with five u32 fields; the answer arrives on the same
 * command. It is decoded into m_snapshot and, only when it decoded whole, handed to the handlers
 * as arrays. During that call a handler may take the player list by move. After every answer,
 * records past the kept sizes are freed, so large answers do not hold memory between requests.
 */
#include "room/processors/ViewPartProtocol.h"

#include "room/processors/AnswerFields.h"
#include "room/protocol/Commands.h"
#include "room/protocol/OutgoingPacket.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::kTableRecordSize;
using Room::Refactoring::ReadPlayerRecordList;
using Utility::CPacketBuffer;
using Utility::CPacketReader;

namespace {

// A signed 16-bit count; false when it is missing or negative.
bool ReadCount(CPacketReader& body, int& count) {
  uint16_t raw = 0;
  if (!body.ReadU16(raw)) return false;
  // The u16 is read as signed: 0xFFFF gives -1 and 0x8000 gives -32768, both refused.
  count = static_cast<int16_t>(raw);
  return count >= 0;
}

bool ReadTableEntry(CPacketReader& body, TableRecord& record) {
  uint8_t length = 0;
  // The length byte counts the bytes after it. It must be 6..127 and fit the remaining body;
  // otherwise the reader is put in error so later reads fail too.
  if (!body.ReadU8(length) || length < kTableEntryMinLength || length > kTableEntryMaxLength ||
      length > body.GetRemaining()) {
    body.SetError();
    return false;
  }
  uint32_t tableNo = 0;
  // The record is reset before the fixed fields are read, so an entry whose reads fail leaves no
  // old values in place.
  record = TableRecord{};
  record.Size = kTableRecordSize;
  body.ReadU32(tableNo);
  body.ReadU16(record.TableFlags);
  record.TableNo = static_cast<int32_t>(tableNo);
  uint8_t scratch[kTableEntryMaxLength];
  // Bytes past the six known ones are skipped into scratch; 127 at most, so the buffer holds them.
  // Example: length 10 reads 4 + 2 bytes and skips 4.
  const size_t rest = length - kTableEntryMinLength;
  if (rest > 0) body.ReadBytes(rest, scratch);
  return body.IsOk();
}

}  // namespace

bool DecodeViewPart(CPacketReader& body, int roomId, ViewPartSnapshot& snapshot,
                    const LocalDate& today) {
  // Cleared first, so a false return never leaves records from an earlier answer behind.
  snapshot.Tables.clear();
  snapshot.Players.clear();
  uint16_t result = 0;
  if (!body.ReadU16(result)) return false;
  if (result != kViewPartAccepted) {
    // The refusal's text is consumed but not returned.
    body.ReadString();  // the server's text; nobody shows it
    return false;
  }
  int tableCount = 0;
  if (!ReadOwnRoomId(body, roomId) || !ReadCount(body, tableCount) ||
      static_cast<size_t>(tableCount) > body.GetRemaining() / kTableEntryMinBytes) {
    return false;
  }
  snapshot.Tables.resize(static_cast<size_t>(tableCount));
  for (TableRecord& record : snapshot.Tables) {
    if (!ReadTableEntry(body, record)) return false;
  }
  int playerCount = 0;
  if (!ReadCount(body, playerCount)) return false;
  // Players are read only after all tables; IsOk also catches a failure the list reader left in
  // the reader.
  return ReadPlayerRecordList(body, playerCount, &snapshot.Players, today) && body.IsOk();
}

// clear keeps capacity, so a too-large vector is swapped with an empty one to free it. Example:
// after a 2000-table answer Tables is freed, while 500 tables keep their buffer for reuse.
void ReleaseLargeSnapshot(ViewPartSnapshot& snapshot) {
  if (snapshot.Tables.capacity() > kKeptTableRecords) {
    std::vector<TableRecord>().swap(snapshot.Tables);
  }
  if (snapshot.Players.capacity() > kKeptPlayerRecords) {
    std::vector<PlayerRecord>().swap(snapshot.Players);
  }
}

CUpdateViewPartProtocol::CUpdateViewPartProtocol(int roomId) : m_roomId(roomId) {
  RegisterCommand(Client::Protocol::kCmdViewPart, &CUpdateViewPartProtocol::OnViewPartPacket);
}

// Negative arguments such as kWholeRange (-1) are sent as their two's-complement u32, 0xFFFFFFFF.
bool CUpdateViewPartProtocol::SendViewPartRequest(int first, int last, int newFirst, int newLast) {
  if (!CanSend()) return false;
  Client::Protocol::COutgoingPacket packet(GetConnection(), kViewPartRequestBytes);
  CPacketBuffer& writer = packet.Writer();
  writer.WriteU32(static_cast<uint32_t>(m_roomId));
  writer.WriteU32(static_cast<uint32_t>(first));
  writer.WriteU32(static_cast<uint32_t>(last));
  writer.WriteU32(static_cast<uint32_t>(newFirst));
  writer.WriteU32(static_cast<uint32_t>(newLast));
  return packet.Send(Client::Protocol::kCmdViewPart);
}

bool CUpdateViewPartProtocol::TakePlayerList(const PlayerRecord* players,
                                             std::vector<PlayerRecord>* out) {
  std::vector<PlayerRecord>& decoded = m_snapshot.Players;
  // Only the list being delivered matches: players must be the data pointer of the current
  // snapshot, so a stale or copied pointer is refused.
  if (out == nullptr || players == nullptr || players != decoded.data()) {
    return false;
  }
  *out = std::move(decoded);
  decoded.clear();  // a moved-from vector is valid but unspecified
  return true;
}

void CUpdateViewPartProtocol::OnViewPartPacket(const uint8_t*, const uint8_t* body,
                                               uint32_t bodyLength) {
  CPacketReader reader(body, bodyLength);
  // The snapshot is a member, so an answer of usual size decodes into the buffers kept from the
  // last one.
  if (DecodeViewPart(reader, m_roomId, m_snapshot, Room::Refactoring::GetLocalDate())) {
    FireViewPart();
  }
  // Also after an answer that failed part-way: what it decoded is not kept either.
  ReleaseLargeSnapshot(m_snapshot);
}

void CUpdateViewPartProtocol::FireViewPart() {
  const int tableCount = static_cast<int>(m_snapshot.Tables.size());
  const int playerCount = static_cast<int>(m_snapshot.Players.size());
  // Empty lists are passed as null, not as a pointer into an empty vector.
  const TableRecord* tables = tableCount > 0 ? m_snapshot.Tables.data() : nullptr;
  const PlayerRecord* players = playerCount > 0 ? m_snapshot.Players.data() : nullptr;
  Handlers().Fire(&IUpdateViewPartProtocolEvent::OnViewPart, tableCount, tables, playerCount,
                  players);
}

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
