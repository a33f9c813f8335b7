// The peer programs that the demo runs, driven as the demo drives them: LogicServerPeer.exe
// on a script file, GameProgramPeer.exe on a channel name alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/hostmodules/network/NetworkTestSupport.h"

namespace PeerProgramTestCases {
using namespace Ombra;
using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::INetworkConnection;
using NetworkTests::PeerProcess;
using NetworkTests::PumpUntil;

namespace {

// Writes text to a file in the temp folder named by name plus this process id, so test processes
// running side by side get separate files, and returns its path.
std::wstring TempFile(const std::wstring& name, const std::string& text) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path =
      std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L".txt";
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before a program is started on it.
  std::ofstream(path.c_str()) << text;
  return path;
}

// Serves as both the connection's event handler and the protocol of the login command, noting each
// callback in order and keeping every received body.
class LoginClient : public NetworkTests::CallbackLog, public IBaseProtocolEvent, public IProtocol {
 public:
  void OnConnected(INetworkConnection*) override { Note("connected"); }
  void OnConnectFailed(INetworkConnection*, int) override { Note("connect failed"); }
  void OnClosed(INetworkConnection*, int) override { Note("closed"); }
  void OnOtherNotice(INetworkConnection*, int, int) override {}
  void Attach(INetworkConnection*) override {}
  void OnReceive(const uint8_t*, const uint8_t* body, uint32_t length) override {
    bodies.emplace_back(body, body + length);
    Note("packet");
  }
  std::vector<std::vector<uint8_t>> bodies;
};

// The port that LogicServerPeer.exe printed ("listening on port N"), or 0 before it did.
uint16_t PrintedPort(const std::string& output) {
  const std::string said = "listening on port ";
  const size_t at = output.find(said);
  // The newline must follow the phrase, so a number still being written is not read: "listening on
  // port 51" gives 0 until "listening on port 51234\n" is complete, which then gives 51234.
  if (at == std::string::npos || output.find('\n', at) == std::string::npos) return 0;
  return static_cast<uint16_t>(std::strtoul(output.c_str() + at + said.size(), nullptr, 10));
}

TEST(LogicServerPeerProgram, FollowsItsScriptFile) {
  // The body checked below, 0a 0b 0c, is the one given to push in this script.
  const std::wstring script =
      TempFile(L"ombra-peer-",
               "# login\ntimeout 10000\naccept\nexpect 0x2001\npush 0x2001 0a0b0c\nwaitclosed\n");
  const std::wstring output = TempFile(L"ombra-peer-output-", "");
  // A free port of the program's own, which it prints, as the demo reads it.
  PeerProcess peer(L"LogicServerPeer.exe", L"\"" + script + L"\"", output);
  uint16_t port = 0;
  // Stops as soon as a port is parsed or the program ended; on failure the output so far is shown.
  ASSERT_TRUE(peer.PumpUntilReady([&] {
    port = PrintedPort(peer.Output());
    return port != 0;
  })) << peer.Output();
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  INetworkConnection* connection = module.Factory()->CreateConnection();
  LoginClient client;
  const uint16_t login = 0x2001;
  connection->AddEventHandler(&client);
  connection->RegisterProtocol(&client, &login, 1);
  // The exchange is driven from inside the callbacks: the login message goes out on connect, and
  // the first packet closes the connection, after which the peer is expected to end with 0.
  client.action = [&](const std::string& what) {
    // Sized 24 + 2 to match the 2 and 24 passed to Send below.
    const std::vector<uint8_t> buffer(24 + 2, 1);
    if (what == "connected") connection->Send(login, buffer.data(), 2, 0, 0, 24);
    if (what == "packet") connection->Close();
  };
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", port));
  // Waiting for either outcome lets a refused connect end the wait at once instead of at the hang
  // guard.
  ASSERT_TRUE(PumpUntil([&] { return client.Has("packet") || client.Has("connect failed"); }));
  ASSERT_TRUE(client.Has("packet")) << "connect to the printed port " << port << " failed";
  EXPECT_EQ((std::vector<uint8_t>{0x0a, 0x0b, 0x0c}), client.bodies[0]);
  EXPECT_EQ(0, peer.WaitExit());
  module.Factory()->ReleaseConnection(connection, 1);
  peer.Stop();
  DeleteFileW(script.c_str());
  DeleteFileW(output.c_str());
}

// Records the listener's data, notice and peer-ready callbacks through Note.
class Channel : public NetworkTests::CallbackLog, public Client::Utility::ISharedMemoryListener {
 public:
  void OnData(const uint8_t*, uint32_t) override { Note("data"); }
  void OnStateNotice() override { Note("notice"); }
  void OnPeerReady() override { Note("ready"); }
};

TEST(GameProgramPeerProgram, WithOnlyTheChannelNameSaysReadyAndEndsOnTheCloseMessage) {
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  Client::Utility::ISharedMemory* memory = module.Factory()->CreateSharedMemory();
  Channel channel;
  memory->SetListener(&channel);
  // The process id in the name keeps concurrent test runs on separate shared memory.
  const std::wstring name = L"GLprogram" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(memory->Create(name.c_str(), 0x200000));
  PeerProcess game(L"GameProgramPeer.exe", name);
  ASSERT_TRUE(game.PumpUntilReady([&] { return channel.Has("ready"); }))
      << "the game did not get ready: exit " << game.WaitExit(0);
  // Same layout as HostileGame's Message: total length 16 in the first four bytes, header length
  // 16 at byte 4, and message id 0x0502 little-endian in bytes 6 and 7.
  const uint8_t close[16] = {16, 0, 0, 0, 16, 0, 0x02, 0x05};
  ASSERT_TRUE(memory->Write(close, sizeof(close), 1));
  EXPECT_EQ(0, game.WaitExit());
  memory->Close();
  module.Factory()->ReleaseSharedMemory(memory, 1);
}

// A start is made once more only when it provably never ran: a program that ran and failed
// once, with exit 1 and no output, is reported as failed.
TEST(PeerProcessStart, OnlyAStartThatNeverRanIsMadeOnceMore) {
  // quiet ran and failed, so its exit 1 must stand with no second start; dropped expects 0, the
  // result of the start made once more.
  struct Case {
    const wchar_t* mode;
    int exitCode;
  };
  for (const Case& c : {Case{L"quiet", 1}, Case{L"dropped", 0}}) {
    TestSupport::TempFolder folder(L"start");
    const std::wstring flag = folder.Path() + L"\\flag";
    PeerProcess probe(L"StartProbe.exe", std::wstring(c.mode) + L" \"" + flag + L"\"");
    EXPECT_TRUE(probe.EndedUnpumped()) << c.mode;
    EXPECT_EQ(c.exitCode, probe.WaitExit()) << c.mode;
  }
}

}  // namespace

}  // namespace PeerProgramTestCases
