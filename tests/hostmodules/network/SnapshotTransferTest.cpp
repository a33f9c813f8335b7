// A view-part snapshot of a big room (10,000 players, over 1 MB) sent by the logic-server
// peer through Network.dll, decoded and applied to the room data like the room does.
#include <gtest/gtest.h>

#include <vector>

#include "room/model/RoomData.h"
#include "room/processors/ViewPartProtocol.h"
#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/support/WireRecord.h"

namespace SnapshotTransferTestCases {
using namespace Ombra;
using Client::Lobby::LogicServer::Protocol::DecodeViewPart;
using Client::Lobby::LogicServer::Protocol::ViewPartSnapshot;
using Client::Lobby::Room::Refactoring::CRoomData;
using Client::Utility::INetworkConnection;
using NetworkTests::PumpUntil;

namespace {

// Both the command the connection registers and the one the peer pushes, so the snapshot reaches
// BodyKeeper.
constexpr uint16_t kViewPartCommand = 0x2104;
constexpr int kRoomId = 77;
constexpr uint32_t kPlayers = 10000;
constexpr uint32_t kTables = 2500;
constexpr uint8_t kSeats = 4;

// Keeps each received body and, in failed, the reason of a failed connect or of a close; -1 means
// neither came.
class BodyKeeper : public Client::Protocol::IBaseProtocolEvent, public Client::Protocol::IProtocol {
 public:
  void OnConnected(INetworkConnection*) override {}
  void OnConnectFailed(INetworkConnection*, int reason) override { failed = reason; }
  void OnClosed(INetworkConnection*, int reason) override { failed = reason; }
  void OnOtherNotice(INetworkConnection*, int, int) override {}
  void Attach(INetworkConnection*) override {}
  void OnReceive(const uint8_t*, const uint8_t* body, uint32_t length) override {
    bodies.emplace_back(body, body + length);
  }
  std::vector<std::vector<uint8_t>> bodies;
  int failed = -1;
};

// The body is a u16 0, the room id, the table count with one record per table (6, table number,
// 0), then the player count and each encoded player. Players fill tables four at a time: player
// 9999 gets table 9999 / 4 = 2499, seat 9999 % 4 = 3.
std::vector<uint8_t> BigSnapshot() {
  TestSupport::CWire wire;
  // Both counts go out as u16, so kTables and kPlayers must stay at or below 65535.
  wire.U16(0).U32(kRoomId).U16(static_cast<uint16_t>(kTables));
  for (uint32_t t = 0; t < kTables; ++t) wire.U8(6).U32(t).U16(0);
  wire.U16(static_cast<uint16_t>(kPlayers));
  for (uint32_t i = 0; i < kPlayers; ++i) {
    TestSupport::WirePlayer player;
    player.userId = 100000 + i;
    player.sessionId = 1 + i;
    player.tableNo = i / kSeats;
    player.seatNo = static_cast<uint8_t>(i % kSeats);
    player.name = "player-" + std::to_string(i);
    player.nickName = "a nickname of some length " + std::to_string(i);
    wire.Append(player.Encode());
  }
  return wire.bytes;
}

TEST(SnapshotTransfer, TenThousandPlayerSnapshotArrivesWholeAndApplies) {
  const std::vector<uint8_t> body = BigSnapshot();
  ASSERT_GT(body.size(), 1024u * 1024u) << "the snapshot is above the old 1 MiB frame cap";
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  INetworkConnection* connection = module.Factory()->CreateConnection();
  ASSERT_NE(nullptr, connection);
  BodyKeeper keeper;
  connection->AddEventHandler(&keeper);
  connection->RegisterProtocol(&keeper, &kViewPartCommand, 1);
  Peers::LogicServerPeer peer;
  // The peer's steps are set before Start.
  peer.Accept().Push(kViewPartCommand, body).WaitClosed();
  peer.Start();
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", peer.Port()));
  // Ends on a body or a failure; the longer guard leaves room for more than 1 MB to arrive.
  ASSERT_TRUE(PumpUntil([&] { return !keeper.bodies.empty() || keeper.failed >= 0; }, 30000));
  ASSERT_EQ(-1, keeper.failed) << "the connection ended with this reason";
  ASSERT_EQ(body, keeper.bodies[0]);
  // The keeper owns its copies of the bodies, so the connection can be released before decoding.
  module.Factory()->ReleaseConnection(connection, 1);

  std::vector<uint8_t> received = keeper.bodies[0];
  Client::Utility::CPacketBuffer reader(received.data(), received.size());
  ViewPartSnapshot snapshot;
  ASSERT_TRUE(DecodeViewPart(reader, kRoomId, snapshot, {2026, 1, 1}));
  ASSERT_EQ(kTables, snapshot.Tables.size());
  ASSERT_EQ(kPlayers, snapshot.Players.size());
  CRoomData room(1, kRoomId, 0, nullptr, nullptr, "");
  room.SetSeatCount(kSeats);
  // Creates tables 0 to kTables - 1, the numbers the snapshot's players sit at.
  room.CreateTables(0, static_cast<int>(kTables) - 1);
  for (const auto& record : snapshot.Players) room.AddOrUpdatePlayer(&record);
  EXPECT_EQ(static_cast<int>(kPlayers), room.GetPlayerCount());
  // The last table, 2499, holds players 9996 to 9999, so all four seats are taken.
  EXPECT_EQ(kSeats, room.GetTable(kTables - 1)->GetSeatedCount());
}

}  // namespace

}  // namespace SnapshotTransferTestCases
