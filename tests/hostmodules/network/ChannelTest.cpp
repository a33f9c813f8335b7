// Game channels of Network.dll against a real game-program process (GameProgramPeer.exe),
// and the shared queue's reader fed with scribbled headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/ChannelLayout.h"
#include "hostmodules/gamechannel/MessageQueue.h"
#include "hostmodules/network/SharedMemoryChannel.h"
#include "tests/hostmodules/network/ChannelFixture.h"
#include "tests/hostmodules/network/NetworkTestSupport.h"

namespace ChannelTestCases {
using namespace Ombra;
using Client::Utility::ISharedMemory;
using Client::Utility::ISharedMemoryListener;
using GameChannel::MessageQueue;
using NetworkTests::PumpFor;
using NetworkTests::PumpUntil;

namespace {

// Size of the shared memory that every channel test creates. The oversize test sends bodies of
// this size and of half of it, and both must be refused.
constexpr uint32_t kChannelSize = 0x200000;
// Sent once the echo loop is done; after it the echo script is expected to end with exit code 0.
constexpr uint16_t kMessageStop = 0x502;

// Builds a 16-byte header plus body. Bytes 0-3 hold the total length, little-endian; byte 4 holds
// the header size 16; bytes 6-7 hold the id; the other header bytes stay zero. Each body byte is
// seed + i * 7, cut to a byte, so size and seed make the contents tell apart. Example: Message(2,
// 10240) has total 10256 = 0x2810, so m[0] = 0x10 and m[1] = 0x28.
std::vector<uint8_t> Message(uint16_t id, size_t bodySize, uint8_t seed = 0) {
  std::vector<uint8_t> m(16 + bodySize, 0);
  const uint32_t total = static_cast<uint32_t>(m.size());
  for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(total >> (8 * i));
  m[4] = 16;
  m[6] = static_cast<uint8_t>(id);
  m[7] = static_cast<uint8_t>(id >> 8);
  for (size_t i = 0; i < bodySize; ++i) m[16 + i] = static_cast<uint8_t>(seed + i * 7);
  return m;
}

// Reads the id back from bytes 6-7, low byte first, the same layout that Message writes. It is
// also used on messages received from the game.
uint16_t IdOf(const std::vector<uint8_t>& m) { return static_cast<uint16_t>(m[6] | (m[7] << 8)); }

// Logs each listener callback through Note and keeps a copy of every delivered message, so
// assertions never depend on the buffer handed to OnData.
class ChannelRecorder : public NetworkTests::CallbackLog, public ISharedMemoryListener {
 public:
  void OnData(const uint8_t* bytes, uint32_t length) override {
    messages.emplace_back(bytes, bytes + length);
    Note("data");
  }
  void OnStateNotice() override { Note("notice"); }
  void OnPeerReady() override { Note("ready"); }
  std::vector<std::vector<uint8_t>> messages;
};

// The game program, started on a script as the room would start it on the channel name.
class GameProcess {
 public:
  // The script path comes first in the arguments after the channel name, quoted because temp paths
  // may hold spaces. m_scriptPath is declared before m_process, so the file is written before the
  // process starts.
  GameProcess(const std::wstring& channel, const std::string& script)
      : m_scriptPath(WriteScript(channel, script)),
        m_process(L"GameProgramPeer.exe", channel + L" \"" + m_scriptPath + L"\"") {}
  // Stops the process before deleting the script it reads.
  ~GameProcess() {
    m_process.Stop();
    DeleteFileW(m_scriptPath.c_str());
  }
  bool PumpUntilReady(const std::function<bool()>& ready) {
    return m_process.PumpUntilReady(ready);
  }
  // Waits for the game's end without pumping: nothing is delivered meanwhile.
  bool EndedUnpumped(DWORD ms = 30000) { return m_process.EndedUnpumped(ms); }
  // The exit code, or -1 when it did not end in time.
  int WaitExit(DWORD ms = 15000) { return m_process.WaitExit(ms); }

 private:
  // Writes the script under the temp directory, keyed by the channel name. Because that name is
  // unique per process and test, scripts of concurrent runs never share a file.
  static std::wstring WriteScript(const std::wstring& channel, const std::string& script) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"ombra-game-" + channel + L".txt";
    std::ofstream(path.c_str()) << script;
    return path;
  }

  std::wstring m_scriptPath;
  NetworkTests::PeerProcess m_process;
};

// Uses the prefix "GLtest". Write sends one whole message and passes 1 as the third argument.
class ChannelTest : public NetworkTests::ChannelFixture<ChannelRecorder> {
 protected:
  ChannelTest() : ChannelFixture(L"GLtest") {}
  bool Write(const std::vector<uint8_t>& m) {
    return channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1);
  }
};

TEST_F(ChannelTest, GameSaysReadyAndMessagesPassBothWaysWholeAndInOrder) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  // The game says ready, expects ids 2 and 3 in that order, and sends two messages. Body "0102" is
  // two bytes, so the first message it sends has 16 + 2 = 18 bytes. It then waits for the host to
  // close.
  GameProcess game(name, "ready\nexpect 2\nexpect 3\nsend 0x601 0102\nsend 0x803 00\nwaitclose\n");
  // On failure, WaitExit(0) prints the exit code, or -1 while the game still runs.
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.Has("ready"); }))
      << "game exit " << game.WaitExit(0);
  ASSERT_TRUE(Write(Message(2, 10240)));
  ASSERT_TRUE(Write(Message(3, 6134)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.messages.size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{"ready", "data", "data"}), recorder.events);
  EXPECT_EQ(0x601, IdOf(recorder.messages[0]));
  EXPECT_EQ(18u, recorder.messages[0].size());
  EXPECT_EQ(0x803, IdOf(recorder.messages[1]));
  EXPECT_FALSE(recorder.wrongThread);
  // Closing releases the game's waitclose step. Its exit code 0 shows that its own expectations
  // held.
  channel->Close();
  EXPECT_EQ(0, game.WaitExit()) << "the game saw every message and the close";
}

// Bodies are (i * 7919) % 30000 bytes, so sizes vary up to 29999 and 300 of them add up to several
// times the 2 MB channel. The queue must therefore wrap around many times.
TEST_F(ChannelTest, EchoedMessagesStayWholeAndInOrderAcrossManyWrapArounds) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  GameProcess game(name, "ready\necho\n");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.Has("ready"); }))
      << "game exit " << game.WaitExit(0);
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < 300; ++i) {
    sent.push_back(
        Message(0x601, static_cast<size_t>((i * 7919) % 30000), static_cast<uint8_t>(i)));
    ASSERT_TRUE(Write(sent.back())) << i;
    // Dispatching window messages after each write lets echoed messages be delivered while sending
    // goes on.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  ASSERT_TRUE(PumpUntil([&] { return recorder.messages.size() == sent.size(); }, 30000));
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(sent[i], recorder.messages[i]) << i;
  // The stop message ends the game's echo loop, so it can exit with 0.
  ASSERT_TRUE(Write(Message(kMessageStop, 0)));
  EXPECT_EQ(0, game.WaitExit());
}

TEST_F(ChannelTest, CreateRefusesAnExistingNameAndUnusableArguments) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  ISharedMemory* second = module.Factory()->CreateSharedMemory();
  ASSERT_NE(nullptr, second);
  EXPECT_FALSE(second->Create(name.c_str(), kChannelSize));
  EXPECT_FALSE(second->Create(nullptr, kChannelSize));
  EXPECT_FALSE(second->Create(L"", kChannelSize));
  EXPECT_FALSE(second->Create(L"Global\\GLtest", kChannelSize));
  EXPECT_FALSE(second->Create((name + L"b").c_str(), 0));
  EXPECT_FALSE(second->Write(Message(1, 0).data(), 16, 1)) << "nothing was created";
  module.Factory()->ReleaseSharedMemory(second, 1);
  // An object that already holds a channel refuses to create another, even under a fresh name.
  EXPECT_FALSE(channel->Create((name + L"c").c_str(), kChannelSize)) << "one channel per object";
}

TEST_F(ChannelTest, OversizeMessagesAreRefusedOnBothSidesAndTheChannelGoesOn) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  // The game checks that its own 0x601 write of 1048560 is refused, then sends a 1-byte body and
  // waits for 0x401.
  GameProcess game(name, "ready\nrefusesize 0x601 1048560\nsend 0x601 0a\nexpect 0x401\n");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.Has("ready"); }))
      << "game exit " << game.WaitExit(0);
  // Both bodies, kChannelSize and kChannelSize / 2 plus the 16-byte header, must be refused by
  // Write.
  EXPECT_FALSE(Write(Message(2, kChannelSize)));
  EXPECT_FALSE(Write(Message(2, kChannelSize / 2)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.messages.size() == 1; }));
  // 17 = 16 header bytes + the single body byte 0a.
  EXPECT_EQ(17u, recorder.messages[0].size());
  // Satisfies the game's expect 0x401, so the game ends with 0.
  ASSERT_TRUE(Write(Message(0x401, 0)));
  EXPECT_EQ(0, game.WaitExit());
}

class ChannelCorruption : public ChannelTest, public ::testing::WithParamInterface<const char*> {};

// The game corrupts the queue with the command given as parameter. The host answers with a notice,
// not with ready data, so the wait is for "notice". After that nothing arrives and Write fails.
TEST_P(ChannelCorruption, ScribbledQueueFromTheGameIsRefusedWithoutData) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  GameProcess game(name, std::string("ready\nsleep 200\n") + GetParam() + "\nsleep 300\n");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.Has("notice"); }))
      << "game exit " << game.WaitExit(0);
  PumpFor(200);
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_FALSE(Write(Message(0x401, 0))) << "a broken channel carries nothing more";
  EXPECT_EQ(0, game.WaitExit());
  // The game's end on a broken channel is answered at once, and once.
  channel->FinishReading();
  channel->FinishReading();
  const auto notices = [&] {
    return std::count(recorder.events.begin(), recorder.events.end(), "notice");
  };
  ASSERT_TRUE(PumpUntil([&] { return notices() == 2; }));
  PumpFor(200);
  EXPECT_EQ(2, notices());
}

// Two ways the game corrupts the channel: the queue header, or a record.
INSTANTIATE_TEST_SUITE_P(Game, ChannelCorruption, ::testing::Values("corrupt", "corruptrecord"));

TEST_F(ChannelTest, FinishReadingDeliversEverythingTheEndedGameWroteThenOneNotice) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  // More than may wait undelivered: the rest is read as the owner thread delivers.
  const size_t count = Network::CSharedMemoryChannel::kMaxUndelivered + 44;
  std::string script = "ready\n";
  for (size_t i = 0; i < count; ++i) {
    char line[32];
    // %04x gives four hex digits, that is two body bytes, high byte first. This matches the m[16]
    // << 8 | m[17] check below; i stays far under 0x10000.
    std::snprintf(line, sizeof(line), "send 0x601 %04x\n", static_cast<unsigned>(i));
    script += line;
  }
  GameProcess game(name, script + "exit 0\n");
  // EndedUnpumped waits without dispatching messages, so every message is still undelivered when
  // FinishReading runs.
  ASSERT_TRUE(game.EndedUnpumped())
      << "the owner thread delivers nothing while the game writes and ends";
  channel->FinishReading();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("notice"); }));
  PumpFor(200);
  ASSERT_EQ(count, recorder.messages.size());
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& m = recorder.messages[i];
    ASSERT_EQ(18u, m.size());
    EXPECT_EQ(i, static_cast<size_t>(m[16] << 8 | m[17])) << "in order";
  }
  EXPECT_EQ("ready", recorder.events.front());
  EXPECT_EQ("notice", recorder.events.back());
  EXPECT_EQ(1, std::count(recorder.events.begin(), recorder.events.end(), "notice"));
}

// Closing inside the first OnData must stop the other two messages from arriving. The game still
// ends with 0 because its waitclose sees the close.
TEST_F(ChannelTest, CloseInsideDataStopsEveryCallback) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  recorder.action = [&](const std::string& what) {
    if (what == "data") channel->Close();
  };
  GameProcess game(name, "ready\nsend 0x601 01\nsend 0x601 02\nsend 0x601 03\nwaitclose\n");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.messages.size() == 1; }))
      << "game exit " << game.WaitExit(0);
  PumpFor(300);
  EXPECT_EQ(1u, recorder.messages.size());
  EXPECT_EQ(0, game.WaitExit()) << "the game saw the close";
}

// Release inside the ready callback nulls channel. That is the wait condition, and no later
// callback may follow, even for the message the game sends.
TEST_F(ChannelTest, ReleaseInsideReadyIsSafe) {
  ASSERT_TRUE(channel->Create(name.c_str(), kChannelSize));
  recorder.action = [&](const std::string& what) {
    if (what == "ready") Release();
  };
  GameProcess game(name, "ready\nsend 0x601 01\nwaitclose\n");
  ASSERT_TRUE(game.PumpUntilReady([&] { return channel == nullptr; }))
      << "game exit " << game.WaitExit(0);
  PumpFor(300);
  EXPECT_EQ((std::vector<std::string>{"ready"}), recorder.events);
  EXPECT_EQ(0, game.WaitExit());
}

// No Create is called, so the name does not exist. The game is expected to exit with 3.
TEST_F(ChannelTest, GameCannotOpenAChannelThatDoesNotExist) {
  GameProcess game(name, "ready\n");
  EXPECT_EQ(3, game.WaitExit());
}

// The reader of a queue, over plain memory whose header a peer has scribbled on.
struct Scribble {
  const char* name;
  // Byte offset into the queue header. It is divided by 4 to pick the 32-bit word to overwrite.
  size_t field;
  uint32_t value;
};

// Makes gtest print only the case name, not the raw struct.
void PrintTo(const Scribble& s, std::ostream* out) { *out << s.name; }

class QueueScribble : public ::testing::TestWithParam<Scribble> {};

// One 56-byte message is written into 8192 bytes of plain memory. Then a header word is
// overwritten, or, for RecordLength, the length at the start of the data area where the first
// record begins. A reader built over the same memory must report kCorrupt. The writer must also
// refuse after a header scribble; the RecordLength case leaves the header intact, so the writer is
// not checked there.
TEST_P(QueueScribble, ReaderAndWriterRefuseWithoutTouchingOutsideMemory) {
  constexpr uint32_t kSize = 8192;
  std::vector<uint8_t> memory(kSize, 0);
  MessageQueue writer(memory.data(), GameChannel::kOffsetToHostQueue,
                      GameChannel::ToHostPlace(kSize));
  writer.Initialize();
  const std::vector<uint8_t> m = Message(0x601, 40);
  ASSERT_EQ(MessageQueue::Result::kOk, writer.Write(m.data(), static_cast<uint32_t>(m.size())));
  auto* header = reinterpret_cast<uint32_t*>(memory.data() + GameChannel::kOffsetToHostQueue);
  // RecordLength carries field 0 but targets the first record, not header word 0.
  const bool recordOnly = std::string(GetParam().name) == "RecordLength";
  if (recordOnly) {
    const uint32_t huge = GetParam().value;
    std::memcpy(memory.data() + GameChannel::ToHostPlace(kSize).dataOffset, &huge, 4);
  } else {
    header[GetParam().field / 4] = GetParam().value;
  }
  MessageQueue reader(memory.data(), GameChannel::kOffsetToHostQueue,
                      GameChannel::ToHostPlace(kSize));
  std::vector<uint8_t> got;
  EXPECT_EQ(MessageQueue::Result::kCorrupt, reader.Read(&got));
  if (!recordOnly) {
    EXPECT_EQ(MessageQueue::Result::kCorrupt,
              writer.Write(m.data(), static_cast<uint32_t>(m.size())));
  }
}

// Cases: a data offset of 0, a capacity near 4 GB, a write position far outside, a write position
// of 6 (not a multiple of 4), a read position near 4 GB, and a record length of 0x10000000, far
// beyond the 8192-byte memory.
INSTANTIATE_TEST_SUITE_P(
    Headers, QueueScribble,
    ::testing::Values(Scribble{"DataOffset", GameChannel::kQueueDataOffset, 0},
                      Scribble{"Capacity", GameChannel::kQueueCapacity, 0xFFFFFFF0u},
                      Scribble{"WriteOutside", GameChannel::kQueueWritePosition, 0x7FFFFFF0u},
                      Scribble{"WriteUnaligned", GameChannel::kQueueWritePosition, 6},
                      Scribble{"ReadOutside", GameChannel::kQueueReadPosition, 0xFFFFFFFCu},
                      Scribble{"RecordLength", 0, 0x10000000u}),
    [](const ::testing::TestParamInfo<Scribble>& info) { return info.param.name; });

// Each 516-byte message (16 + 500) is written until Write stops returning kOk. The queue placed by
// ToGamePlace(4096) takes three messages, and reading one frees room for one more. A length above
// MaxMessageSize must give kTooLarge, distinct from a full queue.
TEST(MessageQueue, FullQueueRefusesUntilTheReaderMakesRoom) {
  constexpr uint32_t kSize = 4096;
  std::vector<uint8_t> memory(kSize, 0);
  MessageQueue queue(memory.data(), GameChannel::kOffsetToGameQueue,
                     GameChannel::ToGamePlace(kSize));
  queue.Initialize();
  const std::vector<uint8_t> m = Message(1, 500);
  int written = 0;
  while (queue.Write(m.data(), static_cast<uint32_t>(m.size())) == MessageQueue::Result::kOk)
    ++written;
  EXPECT_EQ(3, written);
  std::vector<uint8_t> got;
  ASSERT_EQ(MessageQueue::Result::kOk, queue.Read(&got));
  EXPECT_EQ(m, got);
  EXPECT_EQ(MessageQueue::Result::kOk, queue.Write(m.data(), static_cast<uint32_t>(m.size())));
  EXPECT_EQ(MessageQueue::Result::kTooLarge, queue.Write(m.data(), queue.MaxMessageSize() + 1));
}

}  // namespace

}  // namespace ChannelTestCases
