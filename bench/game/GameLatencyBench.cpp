// Round trips of game messages (no body and 1 KB) to an echoing game program: through CGame
// (SendGameMessage to OnGameMessage, header checks and listener registry included) against
// the bare Network.dll channel (ISharedMemory::Write to OnData) with the same program. Prints
// the medians of the blocks' p50 round trip (blocks of the two alternate after a warm-up) and
// the ratios of CGame to the bare channel.
// Runs from its program folder (gamebench\: Network.dll, Config\Games.xml, Games\Echo).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BlockTimer.h"
#include "room/game/Game.h"
#include "room/game/GameMessages.h"
#include "room/game/GameProgram.h"
#include "room/model/RoomData.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HostUser.h"
#include "utility/Path.h"

using namespace Ombra;
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Bench::NowUs;
using Client::Utility::ISharedMemory;
using Client::Utility::ISharedMemoryListener;

namespace {

// Each block sends its probes one at a time, each waiting for its echo; the block's p50 is one
// sample for RunInterleaved.
constexpr int kRoundsPerBlock = 300;
constexpr int kBlocks = 7;
constexpr uint16_t kEchoGame = 7;
// Sent by both sides; only an echo carrying this id counts as a reply.
constexpr uint16_t kProbe = 0x602;
// ms, idle: the hang guard of a wait for the game program (scaled by OMBRA_TIME_SCALE).
constexpr DWORD kWaitMs = 10000;

DWORD WaitMs() { return Ombra::TestSupport::HangGuardMs(kWaitMs); }

// done is a reference so that a listener callback can set it while this loop pumps in 1 ms steps;
// returns false once WaitMs has passed.
bool PumpUntil(const bool& done) {
  const ULONGLONG deadline = GetTickCount64() + WaitMs();
  while (!done) {
    if (GetTickCount64() > deadline) return false;
    Bench::PumpOnce(1);
  }
  return true;
}

std::wstring EchoFolder() {
  return Client::Utility::GetModuleDirectory().Combine(L"Games\\Echo").GetText();
}

// Names the script after the channel, which is also the name handed to the program at launch; if
// the file cannot be opened, nothing is written.
void WriteEchoScript(const std::wstring& name) {
  if (FILE* file = _wfopen((EchoFolder() + L"\\" + name + L".script").c_str(), L"wb")) {
    std::fputs("ready\necho\n", file);
    std::fclose(file);
  }
}

// p50 of one block of round trips: send one probe, pump until its echo came back.
template <class TSend>
double Block(TSend send, bool& replied, bool* ok) {
  std::vector<double> samples;
  // ok is shared by every block of a side, so once a round times out, this and all later blocks of
  // that side stop sending.
  for (int i = 0; *ok && i < kRoundsPerBlock; ++i) {
    // Cleared before each send, so PumpUntil waits for this round's echo and not an earlier one.
    replied = false;
    const double start = NowUs();
    send();
    *ok = PumpUntil(replied);
    // A timed-out round is still pushed, with about WaitMs of wait in it, before the loop ends.
    samples.push_back(NowUs() - start);
  }
  return Bench::Percentile(samples, 0.5);
}

// The bare channel: Network.dll's shared memory and the echo program started by hand.
class CBareChannel : public ISharedMemoryListener {
 public:
  // Treats byte 6 of the header as the low byte of the message id, so the probe 0x602 is matched
  // as 0x02; any shorter data is ignored.
  void OnData(const uint8_t* bytes, uint32_t length) override {
    if (length >= kGameHeaderSize && bytes[6] == static_cast<uint8_t>(kProbe)) replied = true;
  }
  void OnStateNotice() override {}
  // Sets the flag that Open pumps for, so Open returns only once the launched program has reached
  // the channel.
  void OnPeerReady() override { ready = true; }

  // Order: load the factory, make the channel, register this listener, create it by name, write
  // the script under that name, launch the program with the name, then wait for ready. ok records
  // how far it got, and main prints it on failure.
  bool Open() {
    m_factory = Bench::LoadNetworkFactory();
    if (m_factory == nullptr) return false;
    m_channel = m_factory->CreateSharedMemory();
    const std::wstring name =
        BuildChannelName(9, 9, kEchoGame, static_cast<int>(GetCurrentProcessId()));
    ok = m_channel != nullptr;
    if (ok) m_channel->SetListener(this);
    ok = ok && m_channel->Create(name.c_str(), kGameChannelSize);
    if (ok) {
      WriteEchoScript(name);
      m_process = LaunchGameProgram(EchoFolder() + L"\\ScriptedGame.exe", EchoFolder(), name);
      ok = m_process != nullptr && PumpUntil(ready);
    }
    return ok;
  }
  // Builds the message once, outside the timed lambda, so each round times only Write and the wait
  // for the echo.
  double Round(size_t bodyLength) {
    std::vector<uint8_t> message;
    std::vector<uint8_t> body(bodyLength, 7);
    BuildGameMessage(kProbe, body.data(), static_cast<uint32_t>(body.size()), &message);
    return Block(
        [&] { m_channel->Write(message.data(), static_cast<uint32_t>(message.size()), 1); },
        replied, &ok);
  }
  // Closes and releases the channel first, then gives the program up to WaitMs to exit before
  // closing its handle.
  void Close() {
    if (m_channel != nullptr) {
      m_channel->Close();
      m_factory->ReleaseSharedMemory(m_channel, 1);
    }
    if (m_process != nullptr) {
      WaitForSingleObject(m_process, WaitMs());
      CloseHandle(m_process);
    }
  }

  bool ready = false;
  bool replied = false;
  bool ok = false;

 private:
  Client::Utility::INetworkFactory* m_factory = nullptr;
  ISharedMemory* m_channel = nullptr;
  HANDLE m_process = nullptr;
};

// The same through CGame, started from Config\Games.xml and Games\Echo\Game.xml.
class CGameRoundTrip : public IGameEvent {
 public:
  // Uses the process id plus one as the user id; Open builds the channel name from it.
  CGameRoundTrip()
      : m_userId(static_cast<int>(GetCurrentProcessId()) + 1),
        m_identity(m_userId, L"bench"),
        m_data(9, 9, kEchoGame, &m_identity, nullptr, "<Room/>") {}

  // Answers readiness with the start info for this player, seated at table 1; OnStartInfoSent then
  // sets running, which Open waits for.
  void OnGameReady(IGameRoom*) override {
    uint8_t block[kTableBlockSize];
    BuildTableBlock(block, 9, 9, 1, 0);
    m_game.SendStartInfo(block, m_self, kModeSeated);
  }
  void OnGameStartFailed(IGameRoom*) override {}
  void OnGameNotice(IGameRoom*) override {}
  void OnGameStopped(IGameRoom*) override {}
  void OnGameExited(IGameRoom*) override {}
  // Every echo passes ReadGameMessage's checks inside the timed round, which is part of what the
  // bench measures against the bare side.
  void OnGameMessage(IGameRoom*, const uint8_t* message) override {
    GameMessageView view;
    if (ReadGameMessage(message, &view) && view.id == kProbe) replied = true;
  }
  void OnStartInfoSent(IGameRoom*) override { running = true; }

  // The table and the player must exist before SetRoomData and Start, and the handler is added
  // before Start so that OnGameReady reaches it.
  bool Open() {
    m_data.CreateTables(1, 2);
    PlayerRecord record = {};
    record.Size = sizeof(record);
    record.UserId = m_userId;
    record.SessionId = 1;
    record.TableNo = 1;
    record.SeatNo = 0;
    m_self = m_data.AddOrUpdatePlayer(&record);
    m_game.SetRoomData(&m_data);
    m_game.AddEventHandler(this);
    WriteEchoScript(BuildChannelName(9, 9, kEchoGame, m_userId));
    ok = m_game.Start() && PumpUntil(running);
    return ok;
  }
  // Unlike the bare side, each send goes through SendGameMessage, so building the message is
  // inside the timed path.
  double Round(size_t bodyLength) {
    std::vector<uint8_t> body(bodyLength, 7);
    return Block(
        [&] { m_game.SendGameMessage(kProbe, body.data(), static_cast<uint32_t>(body.size())); },
        replied, &ok);
  }
  // Pumps in 10 ms steps after Stop until the game is idle or WaitMs passes, then removes the
  // handler.
  void Close() {
    m_game.Stop();
    const ULONGLONG deadline = GetTickCount64() + WaitMs();
    while (m_game.GetState() != kGameIdle && GetTickCount64() < deadline) Bench::PumpOnce(10);
    m_game.RemoveEventHandler(this);
  }

  bool running = false;
  bool replied = false;
  bool ok = false;

 private:
  int m_userId;
  TestSupport::FakeIdentity m_identity;
  CRoomData m_data;
  CGame m_game;
  IPlayer* m_self = nullptr;
};

}  // namespace

int main() {
  CBareChannel bare;
  CGameRoundTrip game;
  // Both programs must be running before any timing; either failing ends with 1 and both ok flags.
  if (!bare.Open() || !game.Open()) {
    std::printf("the echo program did not start (bare %d, CGame %d)\n", bare.ok, game.ok);
    return 1;
  }
  for (size_t bodyLength : {static_cast<size_t>(0), static_cast<size_t>(1024)}) {
    Bench::Side bareSide{"bare channel", [&] { return bare.Round(bodyLength); }};
    Bench::Side gameSide{"CGame", [&] { return game.Round(bodyLength); }};
    Bench::RunInterleaved({&bareSide, &gameSide}, kBlocks);
    // Checked after all blocks of a size, since a failed side keeps returning from empty blocks.
    if (!bare.ok || !game.ok) {
      std::printf("round trips did not complete (bare %d, CGame %d)\n", bare.ok, game.ok);
      return 1;
    }
    std::printf("p50 bare channel, %4u-byte body %8.1f us\n", static_cast<unsigned>(bodyLength),
                bareSide.median);
    std::printf("p50 CGame,        %4u-byte body %8.1f us\n", static_cast<unsigned>(bodyLength),
                gameSide.median);
    // CGame's median over the bare one; e.g. 60.0 us against 40.0 us prints 1.50.
    std::printf("ratio cgame_%u_vs_bare_channel %.2f\n", static_cast<unsigned>(bodyLength),
                gameSide.median / bareSide.median);
  }
  game.Close();
  bare.Close();
  return 0;
}
