// Room.dll as a host uses it: loaded after Utility.dll from the program folder, its pool
// reading Config\LogicServer.xml (server 1 on the peer's fixed port), the manager reached
// through GetRoomFactory; a room is opened, entered, looked at and left.
#include "tests/room/manager/ManagerFixture.h"

#include "room/protocol/Commands.h"
#include "utility/ExportAs.h"

namespace Ombra {
namespace Client {
namespace Testing {
namespace {

using namespace Client::Protocol;
using Lobby::IRoomFactory;

constexpr uint16_t kConfiguredPeerPort = 47311;  // Config\LogicServer.xml of the test folder
typedef IRoomFactory*(__cdecl* GetRoomFactoryFunction)();

class TableCounter : public ITableVisitor {
 public:
  bool Visit(ITable* table) override {
    ++tables;
    seated += table->GetSeatedCount();
    return true;
  }
  int tables = 0;
  int seated = 0;
};

class PlayerNames : public IPlayerVisitor {
 public:
  bool Visit(IPlayer* player) override {
    names.push_back(HostEvents::Wide(player->GetName()));
    return true;
  }
  std::vector<std::string> names;
};

TEST(RoomDll, HostOpensARoomOnTheConfiguredServerEntersItAndSeesTablesAndPlayers) {
  HMODULE utility = LoadBesideExe(L"Utility.dll");
  ASSERT_NE(nullptr, utility);
  LogicServerPeer peer(kConfiguredPeerPort);
  ASSERT_TRUE(peer.IsListening());
  peer.Accept().Expect(kCmdLogin).Push(kCmdLogin, LoginAccepted(77)).Expect(kCmdPlayerState);
  peer.Expect(kCmdEnterRoom).Push(kCmdEnterRoom, EnterAccepted(10, 1, 8, SelfPlayer(77, 3)));
  peer.Expect(kCmdLeaveRoom).WaitClosed();
  peer.Start();

  HMODULE roomModule = LoadBesideExe(L"Room.dll");
  ASSERT_NE(nullptr, roomModule);
  auto getFactory =
      Ombra::Client::Utility::FindExport<GetRoomFactoryFunction>(roomModule, "GetRoomFactory");
  ASSERT_NE(nullptr, getFactory);
  IRoomFactory* factory = getFactory();
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(factory, getFactory());
  EXPECT_EQ(nullptr, factory->Reserved());
  IRoomManager* manager = factory->GetRoomManager();
  ASSERT_NE(nullptr, manager);

  HostUser user;
  HostEvents host;
  RoomEvents roomEvents;
  host.onOpened = [&](IGameRoom* room) { room->AddEventHandler(&roomEvents, 0); };
  manager->AddEventHandler(&host);
  manager->SetUserInfo(&user.identity, 1, &user.profile, &user.store);
  ASSERT_EQ(kOpenAdmitted, manager->OpenRoom(kPeerServer, 10, 1, "<Room/>", -1, 0));
  ASSERT_TRUE(PumpUntil([&] { return !roomEvents.log.empty(); }));
  EXPECT_EQ(std::vector<std::string>{"entered 1/10"}, roomEvents.log);

  IGameRoom* room = manager->FindRoom(kPeerServer, 10);
  ASSERT_NE(nullptr, room);
  TableCounter tables;
  room->VisitTables(&tables);
  EXPECT_EQ(8, tables.tables);
  EXPECT_EQ(1, tables.seated) << "the local player sits at table 3";
  PlayerNames players;
  room->VisitPlayers(&players);
  EXPECT_EQ(std::vector<std::string>{"alice"}, players.names);

  manager->CloseRoom(kPeerServer, 10);
  EXPECT_EQ("closed 1/10", roomEvents.log.back());
  ASSERT_TRUE(PumpUntil([&] { return peer.WaitDone(0); }));
  EXPECT_EQ("", peer.Error());
  manager->Dispose();
  manager->RemoveEventHandler(&host);
  PumpFor(50);
}

}  // namespace
}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
