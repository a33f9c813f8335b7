// CUpdateViewPartProtocol: the view-part snapshot of one room (command 0x2104). It sends the
// request for a range of tables and decodes the answer, the state of the tables of a range
// and of the players at them, for its handlers (the view-part updater). Owned by the
// updater, attached to the room's logic-server connection while the room has one. UI thread.
//
// DecodeViewPart is the decoder on its own: it reads a body from a CPacketReader over the
// received bytes and touches nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "room/model/PlayerRecordReader.h"
#include "room/protocol/ProtocolBase.h"
#include "utility/PacketBuffer.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {
namespace Protocol {

using Room::Refactoring::LocalDate;
using Room::Refactoring::PlayerRecord;
using Room::Refactoring::TableRecord;

// Body of the request: room id, first, last, new first, new last (u32 each).
constexpr uint32_t kViewPartRequestBytes = 20;
// The request's "new" part when the server is to send the whole range.
constexpr int kWholeRange = -1;
// A table entry of the answer: u8 length, then u32 TableNo, u16 TableFlags and what more
// the length names (skipped). The length is a signed byte.
constexpr uint8_t kTableEntryMinLength = 6;
constexpr uint8_t kTableEntryMaxLength = 127;
constexpr uint32_t kTableEntryMinBytes = 1 + kTableEntryMinLength;
// Result of an answer that carries a snapshot.
constexpr uint16_t kViewPartAccepted = 0;

class IUpdateViewPartProtocolEvent {
 public:
  // The tables and players of one snapshot; the arrays are valid only during the call.
  virtual void OnViewPart(int tableCount, const TableRecord* tables, int playerCount,
                          const PlayerRecord* players) = 0;  // 0
};

// The records of a snapshot the protocol keeps between answers (the view's usual range),
// so that those answers allocate nothing; a larger answer's memory goes once it is applied.
// A player list the handler took (TakePlayerList) is the room's from then on.
constexpr size_t kKeptTableRecords = 1024;  // 12 KB
constexpr size_t kKeptPlayerRecords = 128;  // 32 tables of four, about 256 KB

// One decoded snapshot. The protocol reuses its own, up to the sizes above.
struct ViewPartSnapshot {
  std::vector<TableRecord> Tables;
  std::vector<PlayerRecord> Players;  // those that decoded; records that did not are skipped
};

// Decodes one 0x2104 answer into snapshot (emptied first). True only for an accepted answer
// for roomId that decoded whole: a refusal, another room's id, a negative count, a count
// the bytes could not hold (checked before anything is allocated or read), a table entry
// with a length outside 6..127 or past the body, or a cut player list gives false.
bool DecodeViewPart(Utility::CPacketReader& body, int roomId, ViewPartSnapshot& snapshot,
                    const LocalDate& today);

// Frees the snapshot's records when they outgrew what is kept between answers; the protocol
// does so after every answer, applied or refused.
void ReleaseLargeSnapshot(ViewPartSnapshot& snapshot);

class CUpdateViewPartProtocol
    : public Client::Protocol::CProtocolBase<CUpdateViewPartProtocol,
                                             IUpdateViewPartProtocolEvent> {
 public:
  explicit CUpdateViewPartProtocol(int roomId);

  // Asks for the tables first..last; newFirst..newLast is the part the server has not sent
  // yet (kWholeRange for all). False when the connection cannot send or refuses.
  bool SendViewPartRequest(int first, int last, int newFirst, int newLast);

  // For a handler, during OnViewPart: moves the decoded player list out when players is
  // that list, so that the handler may keep the records instead of copying them; the next
  // answer then decodes into a new list. False, and nothing moved, otherwise. The records
  // stay where they are.
  bool TakePlayerList(const PlayerRecord* players, std::vector<PlayerRecord>* out);

 private:
  void OnViewPartPacket(const uint8_t* header, const uint8_t* body, uint32_t bodyLength);
  // Hands the decoded snapshot to the handlers.
  void FireViewPart();

  const int m_roomId;
  ViewPartSnapshot m_snapshot;
};

}  // namespace Protocol
}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
