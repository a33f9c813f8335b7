// RoomSoak.exe [cycles]: Room.dll as a host uses it, over and over, against the logic-server
// peer on loopback: each cycle opens the room, waits until it is entered and closes it; every
// 50th cycle also sits down so that the room starts and ends its game program; every 100th
// cycle drops the server while the room is entered and starts a new one. Figures of the
// process (handles, threads, private bytes) are taken after the first 100 cycles and at the
// end; then every object the host can see must be gone: rooms, logic-server connections,
// game channels (counted by the soak's own Network.dll) and game programs. Prints figures,
// exits 1 when something is left or a figure grew past its margin. See README.md.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/soak/CountingNetwork.h"
#include "room/manager/RoomManagerInterfaces.h"
#include "room/processors/IGameRuleProcessor.h"
#include "room/protocol/Commands.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/support/HandleCount.h"
#include "tests/support/HostUser.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WireRecord.h"
#include "utility/ExportAs.h"

namespace {

using namespace Ombra::Client::Lobby::Room::Refactoring;
using namespace Ombra::Client::Protocol;
using Ombra::Bench::NetworkObjectCounts;
using Ombra::Peers::LogicServerPeer;
using Ombra::Peers::PeerFrame;
using Ombra::TestSupport::CWire;
using Ombra::TestSupport::PumpFor;
using Ombra::TestSupport::PumpUntil;

// What program\Config\LogicServer.xml (written at the start with the peer's port) and
// Games.xml and the peer agree on.
constexpr int kServerId = 1;
constexpr int kRoomId = 1;
constexpr int kRoomKind = 7;  // the demo game in Games\Demo
constexpr wchar_t kGameProgram[] = L"DemoGame.exe";
constexpr int kUserId = 1001;
constexpr uint32_t kSession = 501;
constexpr uint32_t kTable = 1;
constexpr uint8_t kSeat = 0;
constexpr uint32_t kNoTable = 0xFFFFFFFF;
// No automatic replay: one game program run per game.
constexpr char kRoomConfig[] = "<Room no_replay=\"1\"/>";

constexpr int kDefaultCycles = 10000;
constexpr int kGameEvery = 50;
constexpr int kDropEvery = 100;
constexpr int kReportEvery = 1000;
constexpr DWORD kStepWaitMs = 30000;      // one answer, one game, one close
constexpr DWORD kSettleMs = 500;          // before the figures are taken
constexpr unsigned kPeerStepMs = 600000;  // the peer waits this long for the next client
constexpr DWORD kRebindWaitMs = 120000;   // the dropped server's port may linger (a hang guard)

// Margins of "back where they started".
constexpr long kHandleMargin = 16;
constexpr long kThreadMargin = 2;
constexpr long long kPrivateMargin = 4 << 20;

typedef Ombra::Client::Lobby::IRoomFactory*(__cdecl* GetRoomFactoryFunction)();

// The player record of the local user: at no table, or seated at the soak's table.
std::vector<uint8_t> SelfRecord(bool seated) {
  Ombra::TestSupport::WirePlayer self;
  self.userId = kUserId;
  self.name = "soak";
  self.nickName = "soak";
  self.sessionId = kSession;
  self.tableNo = seated ? kTable : kNoTable;
  self.seatNo = kSeat;
  self.status = seated ? 1 : 0;
  self.seatValue = 100;
  return self.Encode();
}

std::vector<PeerFrame> Answer(uint16_t command, std::vector<uint8_t> body) {
  PeerFrame frame;
  frame.command = command;
  frame.body = std::move(body);
  return {frame};
}

// The logic server: logs in, lets the user enter the room and sit down, answers leaving the
// table; serves one client after another until it is dropped. The first start takes a free
// port; a start after a drop listens on that port again, as Room.dll knows only that one.
class Server {
 public:
  bool Start() {
    const ULONGLONG deadline = GetTickCount64() + Ombra::TestSupport::HangGuardMs(kRebindWaitMs);
    do {
      m_peer.reset(new LogicServerPeer(m_port));
      if (m_peer->IsListening()) break;
      m_peer.reset();
      Sleep(200);
    } while (m_port != 0 && GetTickCount64() < deadline);
    if (!m_peer) return false;
    m_port = m_peer->Port();
    m_peer->StepTimeout(kPeerStepMs);
    m_peer->On(kCmdLogin, Answer(kCmdLogin, CWire().U16(0).U32(kSession).U32(0).bytes));
    m_peer->On(kCmdEnterRoom, Answer(kCmdEnterRoom, CWire()
                                                        .U16(0)
                                                        .U8(0)
                                                        .U32(kRoomId)
                                                        .U32(1)
                                                        .U32(8)
                                                        .Append(SelfRecord(false))
                                                        .U16(0)
                                                        .U32(0)
                                                        .bytes));
    m_peer->On(kCmdMiniGameFirst, Answer(kCmdMiniGameFirst, CWire()
                                                                .U16(0)
                                                                .U8(0)
                                                                .U32(kRoomId)
                                                                .U32(kTable)
                                                                .U8(kSeat)
                                                                .U32(100)
                                                                .U8(1)
                                                                .Append(SelfRecord(true))
                                                                .bytes));
    m_peer->On(kCmdMiniGameFirst + 1,
               Answer(kCmdMiniGameFirst + 1, CWire().U16(0).U32(kRoomId).U32(0).bytes));
    m_peer->Accept().Serve().Repeat();
    m_peer->Start();
    return true;
  }
  void Drop() { m_peer.reset(); }
  uint16_t Port() const { return m_port; }

 private:
  std::unique_ptr<LogicServerPeer> m_peer;
  uint16_t m_port = 0;  // 0 until the first start
};

struct Figures {
  long handles = 0;
  long threads = 0;
  long long privateBytes = 0;
};

using Ombra::TestSupport::HandleCount;

// Committed private memory. Wine's process memory counters give 0, so there it is the sum of
// the committed private regions of the address space.
long long PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory)) &&
      memory.PrivateUsage != 0) {
    return static_cast<long long>(memory.PrivateUsage);
  }
  long long total = 0;
  MEMORY_BASIC_INFORMATION region = {};
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
      total += static_cast<long long>(region.RegionSize);
    if (region.RegionSize == 0) break;
  }
  return total;
}

Figures Measure() {
  Figures figures;
  figures.handles = HandleCount();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++figures.threads;
    }
    CloseHandle(snapshot);
  }
  figures.privateBytes = PrivateBytes();
  return figures;
}

// Game programs that this process started and that still run (Wine starts its own
// explorer.exe as a child of the first process with windows; that one does not count).
int GameProcesses() {
  int children = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() &&
        lstrcmpiW(entry.szExeFile, kGameProgram) == 0) {
      ++children;
    }
  }
  CloseHandle(snapshot);
  return children;
}

// Config\LogicServer.xml of the program folder: server 1 on the peer's port.
bool WriteServerTable(const std::wstring& folder, uint16_t port) {
  return Ombra::TestSupport::WriteFileBytes(
      folder + L"Config\\LogicServer.xml",
      Ombra::Peers::ServerTableXml(kServerId, port, "soak logic server"));
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

class Soak final : private IRoomManagerEvent, private IGameRoomEvent, private IGameRuleEvent {
 public:
  int Run(int cycles);

 private:
  bool Cycle(int cycle);
  bool PlayGame();
  bool DropServer();
  bool Close();
  bool Fail(int cycle, const char* what) {
    std::printf("soak: cycle %d: %s\n", cycle, what);
    return false;
  }
  void Print(const char* label, const Figures& f) {
    std::printf("soak: %-8s handles %ld, threads %ld, private bytes %lld\n", label, f.handles,
                f.threads, f.privateBytes);
    std::fflush(stdout);
  }

  // IRoomManagerEvent
  void OnRoomOpened(IGameRoom* room) override {
    ++m_opened;
    m_room = room;
    room->AddEventHandler(this, 0);
  }
  void OnRoomOpenFailed(int, int, int) override { m_openFailed = true; }
  void OnDirectMessage(int, uint16_t, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  void OnDirectMessageType1(int, const char*, uint16_t) override {}
  void OnDirectMessageType4(int, const char*, uint16_t) override {}
  void OnDirectMessageType5(int, const char*, uint16_t) override {}
  void OnDirectMessageType2(int, const wchar_t*) override {}
  void OnDirectMessageType3(int, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  // IGameRoomEvent
  void OnRoomEntered(IGameRoom*, IEnterRoomData*) override { m_entered = true; }
  void OnRoomEnterFailed(IGameRoom*, int, const char*) override { m_openFailed = true; }
  void OnRoomClosed(IGameRoom*) override {
    ++m_closed;
    m_room = nullptr;
  }
  void OnRoomDisconnected(IGameRoom*) override { m_disconnected = true; }
  // IGameRuleEvent
  void OnSitDownSucceeded(IGameRoom*, ITable*, uint8_t) override {}
  void OnSitDownResult74(IGameRoom*, const wchar_t*) override { m_gameFailed = true; }
  void OnSitDownFailed(IGameRoom*, int, uint8_t, int, const wchar_t*) override {
    m_gameFailed = true;
  }
  void OnReplaySucceeded(IGameRoom*, ITable*, uint8_t) override {}
  void OnReplayFailed(IGameRoom*, int, uint8_t, int, const wchar_t*) override {}
  void OnLeftTable(IGameRoom*) override { m_leftTable = true; }
  void OnLeaveTableFailed(IGameRoom*, uint16_t, const wchar_t*) override { m_gameFailed = true; }
  void OnWatchSucceeded(IGameRoom*, ITable*, uint8_t) override {}
  void OnWatchFailed(IGameRoom*, int, uint8_t, uint16_t, const wchar_t*) override {}
  void OnStoppedWatching(IGameRoom*) override {}
  void OnStopWatchingFailed(IGameRoom*, int, uint16_t, const wchar_t*) override {}
  void OnStatus2Succeeded(IGameRoom*) override {}
  void OnStatus2Failed(IGameRoom*, uint16_t, const wchar_t*) override {}
  void OnGameReady(IGameRoom*) override { ++m_gamesReady; }
  void OnGameStartFailed(IGameRoom*) override { m_gameFailed = true; }
  void OnGameExited(IGameRoom*) override { ++m_gamesExited; }
  void OnGameNotice(IGameRoom*) override {}
  void Reserved17() override {}
  void OnTableNotice(IGameRoom*, uint32_t, uint16_t, const char*) override {}

  IRoomManager* m_manager = nullptr;
  Server m_server;
  Ombra::TestSupport::FakeIdentity m_identity{kUserId, L"soak"};
  Ombra::TestSupport::FakeProfile m_profile;
  Ombra::TestSupport::FakeStore m_store;
  IGameRoom* m_room = nullptr;  // from OnRoomOpened until OnRoomClosed
  bool m_entered = false;
  bool m_openFailed = false;
  bool m_disconnected = false;
  bool m_leftTable = false;
  bool m_gameFailed = false;
  int m_opened = 0;
  int m_closed = 0;
  int m_games = 0;
  int m_gamesReady = 0;
  int m_gamesExited = 0;
  int m_drops = 0;
};

bool Soak::Cycle(int cycle) {
  m_entered = m_openFailed = m_disconnected = false;
  if (m_manager->OpenRoom(kServerId, kRoomId, kRoomKind, kRoomConfig, -1, 0) != kOpenAdmitted) {
    return Fail(cycle, "OpenRoom was not admitted");
  }
  if (!PumpUntil([this] { return m_entered || m_openFailed; }, kStepWaitMs) || !m_entered) {
    return Fail(cycle, "the room was not entered");
  }
  if (cycle % kGameEvery == 0 && !PlayGame()) {
    std::printf("soak: game: %d ready, %d ended, left the table %d, failed %d\n", m_gamesReady,
                m_gamesExited, m_leftTable, m_gameFailed);
    return Fail(cycle, "the game did not start and end");
  }
  if (cycle % kDropEvery == 0 && !DropServer())
    return Fail(cycle, "the dropped server was not noticed or restarted");
  if (!Close()) return Fail(cycle, "the room did not report itself closed");
  return true;
}

// Sits down: the room starts the game program, which ends on its own; the room then
// leaves the table.
bool Soak::PlayGame() {
  IGameRuleProcessor* rules = m_room != nullptr ? m_room->GetGameRuleProcessor() : nullptr;
  if (rules == nullptr) return false;
  m_leftTable = m_gameFailed = false;
  const int exited = m_gamesExited;
  rules->AddEventHandler(this, -1);
  ++m_games;
  const bool asked = rules->SitDown(kTable, kSeat, 0, L"");
  const bool ended =
      asked && PumpUntil([&] { return (m_leftTable && m_gamesExited > exited) || m_gameFailed; },
                         kStepWaitMs);
  rules->RemoveEventHandler(this);
  return ended && !m_gameFailed;
}

// The server goes away while the room is entered; a new one listens on the same port.
bool Soak::DropServer() {
  ++m_drops;
  m_server.Drop();
  if (!PumpUntil([this] { return m_disconnected || m_room == nullptr; }, kStepWaitMs)) return false;
  return m_server.Start();
}

bool Soak::Close() {
  const int closed = m_closed;
  if (m_room != nullptr) m_manager->CloseRoom(kServerId, kRoomId);
  return m_room == nullptr || PumpUntil([&] { return m_closed > closed; }, kStepWaitMs);
}

int Soak::Run(int cycles) {
  const std::wstring folder = ProgramFolder();
  if (LoadLibraryW((folder + L"Utility.dll").c_str()) == nullptr) {
    std::printf("soak: Utility.dll does not load\n");
    return 2;
  }
  // The counting Network.dll stays loaded by this reference, so that its counts can be read
  // after the manager has let the module go.
  HMODULE counting = LoadLibraryW((folder + L"Network.dll").c_str());
  auto getCounts = Ombra::Client::Utility::FindExport<Ombra::Bench::GetNetworkObjectCountsFn>(
      counting, Ombra::Bench::kCountsExport);
  const NetworkObjectCounts* network = getCounts != nullptr ? getCounts() : nullptr;
  // Room.dll reads the server table once: it names the port before the module loads.
  if (!m_server.Start() || !WriteServerTable(folder, m_server.Port())) {
    std::printf("soak: the peer could not listen, or its port could not be written\n");
    return 2;
  }
  HMODULE roomModule = LoadLibraryW((folder + L"Room.dll").c_str());
  auto getFactory =
      Ombra::Client::Utility::FindExport<GetRoomFactoryFunction>(roomModule, "GetRoomFactory");
  m_manager =
      getFactory != nullptr && getFactory() != nullptr ? getFactory()->GetRoomManager() : nullptr;
  if (m_manager == nullptr || network == nullptr) {
    std::printf("soak: Room.dll or the counting Network.dll could not be set up\n");
    return 2;
  }
  m_profile.record->ProfileUserId = kUserId;
  m_manager->AddEventHandler(this);
  m_manager->SetUserInfo(&m_identity, 1, &m_profile, &m_store);

  // The first period loads what stays loaded (modules, window classes, Winsock, Wine's own
  // threads): the figures start after it.
  const int warmUp = cycles < kDropEvery ? 0 : kDropEvery;
  Figures start = Measure();
  const ULONGLONG began = GetTickCount64();
  bool ok = true;
  for (int cycle = 1; cycle <= cycles && ok; ++cycle) {
    ok = Cycle(cycle);
    if (cycle == warmUp) {
      PumpFor(kSettleMs);
      start = Measure();
      Print("start", start);
    }
    if (cycle % kReportEvery == 0) {
      const Figures now = Measure();
      std::printf("soak: cycle %d after %.0f s: handles %ld, threads %ld, private bytes %lld\n",
                  cycle, (GetTickCount64() - began) / 1000.0, now.handles, now.threads,
                  now.privateBytes);
      std::fflush(stdout);
    }
  }
  PumpFor(kSettleMs);
  const Figures end = Measure();
  if (warmUp == 0) Print("start", start);
  Print("end", end);

  // What is left once the host is done: rooms of the manager, connections and channels of
  // the network module, game programs of this process.
  m_manager->CloseAllRooms();
  PumpFor(kSettleMs);
  const int rooms = m_manager->GetRoomCount();
  m_manager->RemoveEventHandler(this);
  m_manager->Dispose();
  m_server.Drop();
  PumpFor(kSettleMs);
  const int children = GameProcesses();
  std::printf(
      "soak: %d cycles in %.0f s: %d rooms opened and %d closed, %d games started and %d ended, "
      "%d server drops\n",
      cycles, (GetTickCount64() - began) / 1000.0, m_opened, m_closed, m_games, m_gamesExited,
      m_drops);
  if (network != nullptr) {
    std::printf(
        "soak: alive at the end: rooms %d, connections %d (of %d made), channels %d (of %d made), "
        "game programs %d\n",
        rooms, network->connectionsAlive, network->connectionsMade, network->channelsAlive,
        network->channelsMade, children);
  }
  const long handleGrowth = end.handles - start.handles;
  const long threadGrowth = end.threads - start.threads;
  const long long privateGrowth = end.privateBytes - start.privateBytes;
  std::printf(
      "soak: growth: handles %+ld (margin %ld), threads %+ld (margin %ld), private bytes %+lld "
      "(margin %lld)\n",
      handleGrowth, kHandleMargin, threadGrowth, kThreadMargin, privateGrowth, kPrivateMargin);
  const bool nothingLeft = rooms == 0 && m_room == nullptr && m_opened == m_closed &&
                           network != nullptr && network->connectionsAlive == 0 &&
                           network->channelsAlive == 0 && m_gamesReady == m_gamesExited &&
                           children == 0;
  const bool withinMargins = handleGrowth <= kHandleMargin && threadGrowth <= kThreadMargin &&
                             privateGrowth <= kPrivateMargin;
  std::printf("soak: %s\n", ok && nothingLeft && withinMargins ? "PASS" : "FAIL");
  return ok && nothingLeft && withinMargins ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : kDefaultCycles;
  if (cycles <= 0) {
    std::printf("usage: RoomSoak.exe [cycles]\n");
    return 2;
  }
  static Soak soak;  // large fakes; lives to the end of the process
  return soak.Run(cycles);
}
