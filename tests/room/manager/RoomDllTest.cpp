// Room.dll as a host uses it: loaded after Utility.dll from the program folder, its pool
// reading Config\LogicServer.xml (server 1 on the peer's port), the manager reached through
// GetRoomFactory; a room is opened, entered, looked at and left. Room.dll reads the server
// table from the program folder once, so the case runs in a copy of this program in a folder
// of its own, where it writes the table with the port its peer got: no port is fixed, and no
// other case of this program sees the table.
#include "tests/room/manager/ManagerFixture.h"

#include "room/protocol/Commands.h"
#include "tests/support/LaunchProcess.h"
#include "utility/ExportAs.h"

namespace Ombra {
namespace Client {
namespace Testing {
namespace {

using namespace Client::Protocol;
using Lobby::IRoomFactory;

constexpr wchar_t kTable[] = L"Config\\LogicServer.xml";
constexpr char kHostCase[] = "RoomDll.DISABLED_InItsOwnProgramFolderHostOpensEntersAndLeavesARoom";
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
  TestSupport::TempFolder program(L"roomdll");
  ASSERT_TRUE(program.IsValid());
  wchar_t self[MAX_PATH * 4] = {};
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH * 4));
  ASSERT_TRUE(CopyFileW(self, (program / L"RoomDllHost.exe").c_str(), FALSE));
  for (const wchar_t* module : {L"Network.dll", L"Utility.dll", L"Room.dll"})
    ASSERT_TRUE(TestSupport::CopyFromTestFolder(module, program / module));
  program.MakeFolder(L"Config");
  const TestSupport::LaunchResult result =
      TestSupport::LaunchTestCase(program / L"RoomDllHost.exe", kHostCase);
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(0u, result.exitCode) << "the case failed in its program folder (its output above)";
  // The table that the case wrote: it ran.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((program / kTable).c_str()));
}

// Run only by the case above, from the copy in its own program folder.
TEST(RoomDll, DISABLED_InItsOwnProgramFolderHostOpensEntersAndLeavesARoom) {
  const std::wstring table = TestSupport::ExeFolder() + L"\\" + kTable;
  ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(table.c_str()))
      << "not a program folder of its own: it has a server table already";
  LogicServerPeer peer;
  ASSERT_TRUE(peer.IsListening());
  ASSERT_TRUE(TestSupport::WriteFileBytes(
      table, Peers::ServerTableXml(kPeerServer, peer.Port(), "room tests peer")));
  HMODULE utility = LoadBesideExe(L"Utility.dll");
  ASSERT_NE(nullptr, utility);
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
