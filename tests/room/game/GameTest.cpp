// CGame against the real Network.dll and a real game program (ScriptedGame.exe): the launch,
// the start information and player list byte for byte, messages queued while starting, the
// program's messages, its end, stopping and ending, and programs that must not start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "room/game/Game.h"
#include "room/game/GameMessages.h"
#include "tests/room/game/ExpectedBytes.h"
#include "tests/room/game/GameFixture.h"
#include "utility/DllLoader.h"
#include "utility/ScopedHandle.h"

namespace GameTestCases {
using namespace GameTest;
using namespace Ombra::Client::Lobby::Room::Refactoring;

// Builds a room of two players and wires m_game to it and to m_events. TearDown deletes the script
// and log files only when MakeRoom ran, which is when m_kind becomes non-zero.
class GameProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_kind != 0) RemoveScriptFiles(Name());
  }
  // The channel name, and with it the script, log and gate-event names, follows the user id, so
  // each test's files stay apart.
  void MakeRoom(uint16_t kind, const std::string& config = "<Room/>", int userId = UniqueUserId()) {
    m_kind = kind;
    m_userId = userId;
    m_identity.reset(new FakeIdentity(userId));
    m_config = config;
    m_room.reset(new CRoomData(1, 2, kind, m_identity.get(), nullptr, m_config.c_str()));
    m_room->CreateTables(1, 5);
    // The self record carries the same user id that the fake identity reports; the other player
    // has a different one.
    m_otherRecord = MakePlayer(40, 900, L"other", 3, 0);
    m_selfRecord = MakePlayer(41, userId, L"self", 3, 1);
    m_other = m_room->AddOrUpdatePlayer(&m_otherRecord);
    m_self = m_room->AddOrUpdatePlayer(&m_selfRecord);
    m_game.SetRoomData(m_room.get());
    m_game.AddEventHandler(&m_events);
    m_game.SetTitle(L"Cards");
  }
  std::wstring Name() const { return BuildChannelName(1, 2, m_kind, m_userId); }

  // Answers the program's ready with the start information (and the player list).
  void AnswerReady(bool withPlayers) {
    // Runs when the program says ready. The start information and, if asked, the player list are
    // sent from inside the handler, and the result is kept for later checks. The block values 1,
    // 2, 3, 1 match ExpectedStartInfo.
    m_events.onReady = [this, withPlayers] {
      uint8_t block[kTableBlockSize];
      BuildTableBlock(block, 1, 2, 3, 1);
      m_startInfoResult = m_game.SendStartInfo(block, m_self, kModeSeated);
      IPlayer* players[] = {m_other, m_self};
      if (withPlayers) m_game.SendPlayerList(players, 2);
    };
  }
  bool WaitIdle() {
    return PumpUntil([this] { return m_game.GetState() == kGameIdle; });
  }
  // The start-information message the program must log for this fixture's room, configuration and
  // self record in seated mode.
  Bytes ExpectedStartInfo() const {
    return Message(kGameStartInfo, GameTest::StartInfo("Cards", m_config, kModeSeated,
                                                       TableBlock(1, 2, 3, 1), m_selfRecord));
  }

  uint16_t m_kind = 0;
  int m_userId = 0;
  std::string m_config;
  std::unique_ptr<FakeIdentity> m_identity;
  std::unique_ptr<CRoomData> m_room;
  PlayerRecord m_otherRecord, m_selfRecord;
  IPlayer* m_other = nullptr;
  IPlayer* m_self = nullptr;
  CGameEventRecorder m_events;
  bool m_startInfoResult = false;
  CGame m_game;  // last: goes first, before the room data it reads
};

// The script says ready, logs 5 messages, sends one data message and exits.
TEST_F(GameProgramTest, StartInformationPlayerListAndQueuedMessagesArriveInOrder) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), "ready\nrecv 5\nsend 0x601 0a0b\nexit 0\n");
  AnswerReady(true);
  ASSERT_TRUE(m_game.Start());
  EXPECT_EQ(kGameStarting, m_game.GetState());
  EXPECT_TRUE(m_game.HasChannel());
  // Sent before the program is ready, these three are queued and reach the program only after the
  // start information and player list, in order.
  EXPECT_TRUE(m_game.SendValue202(5));
  EXPECT_TRUE(m_game.SendSignal401());
  EXPECT_TRUE(m_game.SendGameMessage(kGameServerData, "xyz", 3));
  EXPECT_EQ(3u, m_game.GetPendingCount());

  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("exited"); }));
  EXPECT_TRUE(m_startInfoResult);
  EXPECT_EQ((std::vector<std::string>{"ready", "startinfosent", "message", "exited"}),
            m_events.events);
  ASSERT_EQ(1u, m_events.messages.size());
  // The program's 0x601 message is reported under kGameData with its body unchanged.
  EXPECT_EQ(Message(kGameData, {0x0a, 0x0b}), m_events.messages[0]);
  EXPECT_EQ(kGameIdle, m_game.GetState());
  EXPECT_FALSE(m_game.HasChannel());

  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(5u, received.size());
  EXPECT_EQ(ExpectedStartInfo(), received[0]);
  EXPECT_EQ(Message(kGamePlayerList, PlayerList({m_otherRecord, m_selfRecord})), received[1]);
  // The value 5 travels as four big-endian bytes.
  EXPECT_EQ(Message(kGameValue202, {0, 0, 0, 5}), received[2]);
  EXPECT_EQ(Message(kGameSignal401, {}), received[3]);
  EXPECT_EQ(Message(kGameServerData, {'x', 'y', 'z'}), received[4]);
}

// A program that says ready, takes the start information and player list, waits for the test's
// go (StopPumpingAndGo), writes `count` game data messages (bodies 0000, 0001, ...) and ends
// at once.
std::string WriteAndEndScript(int count) {
  // "recv 2" takes the start information and player list, and "gate" holds the program until
  // ProgramGate::Go. With %04x, i = 1 gives body bytes 00 01.
  std::string script = "ready\nrecv 2\ngate\n";
  for (int i = 0; i < count; ++i) {
    char line[32];
    std::snprintf(line, sizeof(line), "send 0x601 %04x\n", i);
    script += line;
  }
  return script + "exit 0\n";
}

// The go of the program of WriteAndEndScript, made before the program starts.
class ProgramGate {
 public:
  // A manual-reset event that starts unset and stays set once set. It is created before the
  // program starts, so the program's OpenEventW finds it.
  explicit ProgramGate(const std::wstring& channelName)
      : m_event(CreateEventW(nullptr, TRUE, FALSE, (channelName + L"_Go").c_str())) {}
  // Called once this thread no longer pumps: whatever the program then writes waits, with its
  // end, among the thread's messages (a go given while pumping could see them delivered).
  void Go() { SetEvent(m_event.Get()); }

 private:
  Ombra::Client::Utility::CScopedHandle m_event;
};

// Holds this thread, delivering nothing, until a message is posted to it; false when the hang
// guard of guardMs gave up.
bool WaitUnpumpedForPosted(UINT message, DWORD guardMs = 30000) {
  // PM_NOREMOVE only looks, so the posted message stays queued for the later pump.
  // MsgWaitForMultipleObjects with no handles wakes on a newly posted message or at the deadline.
  const ULONGLONG deadline = GetTickCount64() + Ombra::TestSupport::HangGuardMs(guardMs);
  for (;;) {
    MSG peeked;
    if (PeekMessageW(&peeked, nullptr, message, message, PM_NOREMOVE)) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                              QS_POSTMESSAGE);
  }
}

// More than the channel delivers in one window message, so the exit notice is queued among them.
constexpr int kLastMessages = 40;

// The go is given only after pumping stops, so all 40 messages and the end notice pile up in the
// thread's queue. Pumping then must deliver every message before "exited".
TEST_F(GameProgramTest, EveryMessageWrittenBeforeTheProgramEndedArrivesBeforeItsExit) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), WriteAndEndScript(kLastMessages));
  ProgramGate gate(Name());
  AnswerReady(true);
  ASSERT_TRUE(m_game.Start());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("startinfosent"); }));
  gate.Go();
  ASSERT_TRUE(WaitUnpumpedForPosted(kGameProcessEndedMessage))
      << "the program writes and ends meanwhile";

  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("exited"); }));
  ASSERT_EQ(static_cast<size_t>(kLastMessages), m_events.messages.size());
  for (int i = 0; i < kLastMessages; ++i) {
    // Message i has body {i >> 8, i & 0xFF}; for example, i = 39 gives 00 27.
    EXPECT_EQ(Message(kGameData, {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)}),
              m_events.messages[i]);
  }
  EXPECT_EQ("exited", m_events.events.back());
  EXPECT_EQ(kGameIdle, m_game.GetState());
  EXPECT_FALSE(m_game.HasChannel());
}

TEST_F(GameProgramTest, AGameStoppedWhileItsLastMessagesArriveEndsIdleWithoutAnExitReport) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), WriteAndEndScript(kLastMessages));
  ProgramGate gate(Name());
  AnswerReady(true);
  // Past the first delivery batch: the exit notice has been taken by then.
  constexpr size_t kStopAt = 20;
  m_events.onMessage = [this] {
    // Stop is called from inside the 20th message event, while messages still wait in the queue.
    if (m_events.messages.size() == kStopAt) m_game.Stop();
  };
  ASSERT_TRUE(m_game.Start());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("startinfosent"); }));
  gate.Go();
  ASSERT_TRUE(WaitUnpumpedForPosted(kGameProcessEndedMessage));

  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("stopped"); }));
  // Gives any leftover delivery time to show: the count must stay at 20 and no exit may be
  // reported.
  PumpFor(300);
  EXPECT_EQ(kStopAt, m_events.messages.size());
  EXPECT_FALSE(m_events.Saw("exited")) << "the game had been stopped";
  EXPECT_EQ(kGameIdle, m_game.GetState()) << "its program is gone: nothing more to wait for";
  EXPECT_FALSE(m_game.HasChannel());
}

// The untilclose script logs until the channel closes, so the log holds the start information and
// then the close message.
TEST_F(GameProgramTest, StoppingARunningGameSendsCloseAndItsEndIsSilent) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), "ready\nuntilclose\n");
  AnswerReady(false);
  ASSERT_TRUE(m_game.Start());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("startinfosent"); }));
  EXPECT_EQ(kGameRunning, m_game.GetState());
  m_game.Stop();
  // Ended rather than idle, because the program is still running; sends are refused from here on.
  EXPECT_EQ(kGameEnded, m_game.GetState());
  EXPECT_FALSE(m_game.SendSignal401());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(m_events.Saw("exited"));
  EXPECT_TRUE(m_events.Saw("stopped"));
  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(Message(kGameClose, {}), received[1]);
}

TEST_F(GameProgramTest, EndGameSendsTheEndMessageAndStops) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), "ready\nuntilclose\n");
  AnswerReady(false);
  ASSERT_TRUE(m_game.Start());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("startinfosent"); }));
  // The stopped event and the loss of the channel are seen without pumping, so EndGame does both
  // before it returns.
  EXPECT_TRUE(m_game.EndGame(1, 2, L"bye"));
  EXPECT_TRUE(m_events.Saw("stopped"));
  EXPECT_FALSE(m_game.HasChannel());
  ASSERT_TRUE(WaitIdle());
  const std::vector<Bytes> received = ReadLog(Name());
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(Message(kGameEnd, BuildEndGameBody(1, 2, L"bye")), received[1]);
}

// The 300 ms sleep before ready lets Stop land while starting. The queued signal is dropped, ready
// is never reported, and only the close message reaches the program.
TEST_F(GameProgramTest, StoppedWhileStartingTheProgramIsToldToCloseAndGetsNothingQueued) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), "sleep 300\nready\nuntilclose\n");
  AnswerReady(true);
  ASSERT_TRUE(m_game.Start());
  EXPECT_TRUE(m_game.SendSignal401());
  m_game.Stop();
  EXPECT_EQ(kGameEnded, m_game.GetState());
  EXPECT_EQ(0u, m_game.GetPendingCount());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(m_events.Saw("ready"));
  EXPECT_FALSE(m_events.Saw("exited"));
  EXPECT_EQ(std::vector<Bytes>{Message(kGameClose, {})}, ReadLog(Name()));
}

// Five malformed messages are each dropped without ending the game, and only the later well-formed
// one is reported.
TEST_F(GameProgramTest, MalformedMessagesFromTheProgramAreDropped) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(),
              "ready\nrecv 1\n"
              "raw 10000000\n"                            // shorter than a header
              "raw 64000000100001060000000000000000\n"    // claims 100 bytes, 16 arrived
              "raw 10000000080001060000000000000000\n"    // header size 8
              "raw ffffffff100001060000000000000000\n"    // claims 4 GB
              "raw 1400000010000106000000000000000001\n"  // claims 20 bytes, 17 arrived
              "send 0x601 ff\nexit 0\n");
  AnswerReady(false);
  ASSERT_TRUE(m_game.Start());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("exited"); }));
  ASSERT_EQ(1u, m_events.messages.size());
  EXPECT_EQ(Message(kGameData, {0xff}), m_events.messages[0]);
}

TEST_F(GameProgramTest, StartInformationThatCannotBeBuiltFailsTheStartAndClosesTheProgram) {
  // An 11000-character configuration makes SendStartInfo fail inside the ready handler. The start
  // then fails, the queued signal is discarded and the program is sent only the close message.
  MakeRoom(kScriptedGame, "<Room Text=\"" + std::string(11000, 'x') + "\"/>");
  WriteScript(Name(), "ready\nuntilclose\n");
  AnswerReady(true);
  ASSERT_TRUE(m_game.Start());
  EXPECT_TRUE(m_game.SendSignal401());
  ASSERT_TRUE(PumpUntil([this] { return m_events.Saw("startfailed"); }));
  EXPECT_FALSE(m_startInfoResult);
  EXPECT_FALSE(m_game.HasChannel());
  EXPECT_EQ(0u, m_game.GetPendingCount());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(m_events.Saw("exited"));
  EXPECT_EQ(std::vector<Bytes>{Message(kGameClose, {})}, ReadLog(Name()));
}

// Each case uses a fresh game, room and identity. Start fails at once, raises only startfailed and
// leaves the game idle with no channel.
TEST_F(GameProgramTest, ProgramsOutsideTheGameFolderOrNotProgramsAreNotStarted) {
  struct Case {
    const char* what;
    uint16_t kind;
    int userId;
  } cases[] = {
      {"ExeFile leaves the game folder", kOutsideGame, UniqueUserId()},
      {"ExeFile is not an .exe", kNotExeGame, UniqueUserId()},
      {"ExeFile does not exist", kMissingGame, UniqueUserId()},
      {"the game's Path leaves Games", kEscapedGame, UniqueUserId()},
      {"game not listed", kUnlistedGame, UniqueUserId()},
      {"no local user", kScriptedGame, -1},
  };
  for (const Case& c : cases) {
    CGame game;
    CGameEventRecorder events;
    FakeIdentity identity(c.userId);
    CRoomData room(1, 2, c.kind, &identity, nullptr, "<Room/>");
    game.SetRoomData(&room);
    game.AddEventHandler(&events);
    EXPECT_FALSE(game.Start()) << c.what;
    EXPECT_EQ(std::vector<std::string>{"startfailed"}, events.events) << c.what;
    EXPECT_EQ(kGameIdle, game.GetState()) << c.what;
    EXPECT_FALSE(game.HasChannel()) << c.what;
    EXPECT_FALSE(game.SendSignal401()) << c.what;
  }
}

// Network.dll's shared memory takes the channel name first; Start must fail rather than use a
// channel it did not create.
TEST_F(GameProgramTest, AChannelNameThatExistsAlreadyIsNotTaken) {
  MakeRoom(kScriptedGame);
  Ombra::Client::Utility::CDllLoader network(L"Network.dll");
  Ombra::Client::Utility::INetworkFactory* factory = network.GetNetworkFactoryObject();
  ASSERT_NE(nullptr, factory);
  Ombra::Client::Utility::ISharedMemory* squatter = factory->CreateSharedMemory();
  ASSERT_NE(nullptr, squatter);
  ASSERT_TRUE(squatter->Create(Name().c_str(), kGameChannelSize));
  EXPECT_FALSE(m_game.Start());
  EXPECT_TRUE(m_events.Saw("startfailed"));
  EXPECT_FALSE(m_game.HasChannel());
  squatter->Close();
  factory->ReleaseSharedMemory(squatter, 1);
}

// Stop on a game that never started still raises stopped, and an idle game refuses game messages
// and EndGame.
TEST_F(GameProgramTest, StopInEveryStateRaisesStoppedAndRefusesMessagesWhenIdle) {
  MakeRoom(kScriptedGame);
  m_game.Stop();
  EXPECT_EQ(std::vector<std::string>{"stopped"}, m_events.events);
  EXPECT_EQ(kGameIdle, m_game.GetState());
  EXPECT_FALSE(m_game.SendGameMessage(0x602, "a", 1));
  EXPECT_FALSE(m_game.EndGame(1, 2, L"x"));
}

}  // namespace GameTestCases

namespace GameTestCases {
using namespace GameTest;
using namespace Ombra::Client::Lobby::Room::Refactoring;

// The same fixture under its own suite name.
class GameQueueTest : public GameProgramTest {};

// The script never says ready, so the game stays starting. One message of exactly kMaxPendingBytes
// (body plus header) spends the byte budget, so even a bodiless signal is refused.
TEST_F(GameQueueTest, MessagesWaitingForAStartingGameAreBounded) {
  MakeRoom(kScriptedGame);
  WriteScript(Name(), "sleep 200\nexit 0\n");
  ASSERT_TRUE(m_game.Start());
  const std::vector<uint8_t> big(kMaxPendingBytes - kGameHeaderSize, 1);
  EXPECT_TRUE(m_game.SendGameMessage(0x602, big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_FALSE(m_game.SendSignal401()) << "the bytes are spent";
  m_game.Stop();
  ASSERT_TRUE(PumpUntil([this] { return m_game.GetState() == kGameIdle; }));

  // The second start tests the message-count bound: only kMaxPendingMessages signals are accepted,
  // and Stop empties the queue.
  WriteScript(Name(), "sleep 200\nexit 0\n");
  ASSERT_TRUE(m_game.Start());
  size_t accepted = 0;
  for (size_t i = 0; i < kMaxPendingMessages + 10; ++i) accepted += m_game.SendSignal401() ? 1 : 0;
  EXPECT_EQ(kMaxPendingMessages, accepted);
  EXPECT_EQ(kMaxPendingMessages, m_game.GetPendingCount());
  m_game.Stop();
  ASSERT_TRUE(PumpUntil([this] { return m_game.GetState() == kGameIdle; }));
  EXPECT_EQ(0u, m_game.GetPendingCount());
}

}  // namespace GameTestCases
