// Round trips of game messages (no body and 1 KB) to an echoing game program: through CGame
// (SendGameMessage to OnGameMessage, header checks and listener registry included) against
// the bare Network.dll channel (ISharedMemory::Write to OnData) with the same program. Prints
// p50/p99 round-trip latency and the ratios of CGame to the bare channel.
// Runs from its program folder (gamebench\: Network.dll, Config\Games.xml, Games\Echo).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "room/game/Game.h"
#include "room/game/GameMessages.h"
#include "room/game/GameProgram.h"
#include "room/model/RoomData.h"
#include "tests/support/HostUser.h"
#include "utility/Path.h"

using namespace Ombra;
using namespace Ombra::Client::Lobby::Room::Refactoring;
using Bench::Figures;
using Bench::NowUs;
using Bench::Summarize;
using Client::Utility::ISharedMemory;
using Client::Utility::ISharedMemoryListener;

namespace {

constexpr int kRounds = 2000;
constexpr uint16_t kEchoGame = 7;
constexpr uint16_t kProbe = 0x602;
constexpr DWORD kWaitMs = 10000;

bool PumpUntil(const bool& done) {
  const ULONGLONG deadline = GetTickCount64() + kWaitMs;
  while (!done) {
    if (GetTickCount64() > deadline) return false;
    Bench::PumpOnce(1);
  }
  return true;
}

std::wstring EchoFolder() { return Client::Utility::GetModuleDirectory().Combine(L"Games\\Echo").GetText(); }

void WriteEchoScript(const std::wstring& name) {
  if (FILE* file = _wfopen((EchoFolder() + L"\\" + name + L".script").c_str(), L"wb")) {
    std::fputs("ready\necho\n", file);
    std::fclose(file);
  }
}

// The bare channel: Network.dll's shared memory and the echo program started by hand.
class CBareChannel : public ISharedMemoryListener {
 public:
  void OnData(const uint8_t* bytes, uint32_t length) override {
    if (length >= kGameHeaderSize && bytes[6] == static_cast<uint8_t>(kProbe)) replied = true;
  }
  void OnStateNotice() override {}
  void OnPeerReady() override { ready = true; }

  bool Measure(size_t bodyLength, Figures* out) {
    Client::Utility::INetworkFactory* factory = Bench::LoadNetworkFactory();
    if (factory == nullptr) return false;
    ISharedMemory* channel = factory->CreateSharedMemory();
    const std::wstring name = BuildChannelName(9, 9, kEchoGame, static_cast<int>(GetCurrentProcessId()));
    bool ok = channel != nullptr;
    if (ok) channel->SetListener(this);
    ok = ok && channel->Create(name.c_str(), kGameChannelSize);
    HANDLE process = nullptr;
    if (ok) {
      WriteEchoScript(name);
      process = LaunchGameProgram(EchoFolder() + L"\\ScriptedGame.exe", EchoFolder(), name);
      ok = process != nullptr && PumpUntil(ready);
    }
    std::vector<uint8_t> message;
    std::vector<uint8_t> body(bodyLength, 7);
    BuildGameMessage(kProbe, body.data(), static_cast<uint32_t>(body.size()), &message);
    std::vector<double> samples;
    for (int i = 0; ok && i < kRounds; ++i) {
      replied = false;
      const double start = NowUs();
      channel->Write(message.data(), static_cast<uint32_t>(message.size()), 1);
      ok = PumpUntil(replied);
      samples.push_back(NowUs() - start);
    }
    if (channel != nullptr) {
      channel->Close();
      factory->ReleaseSharedMemory(channel, 1);
    }
    if (process != nullptr) {
      WaitForSingleObject(process, kWaitMs);
      CloseHandle(process);
    }
    *out = Summarize(samples);
    return ok;
  }

  bool ready = false;
  bool replied = false;
};

// The same through CGame, started from Config\Games.xml and Games\Echo\Game.xml.
class CGameRoundTrip : public IGameEvent {
 public:
  void OnGameReady(IGameRoom*) override {
    uint8_t block[kTableBlockSize];
    BuildTableBlock(block, 9, 9, 1, 0);
    m_game->SendStartInfo(block, m_self, kModeSeated);
  }
  void OnGameStartFailed(IGameRoom*) override {}
  void OnGameNotice(IGameRoom*) override {}
  void OnGameStopped(IGameRoom*) override {}
  void OnGameExited(IGameRoom*) override {}
  void OnGameMessage(IGameRoom*, const uint8_t* message) override {
    GameMessageView view;
    if (ReadGameMessage(message, &view) && view.id == kProbe) replied = true;
  }
  void OnStartInfoSent(IGameRoom*) override { running = true; }

  bool Measure(size_t bodyLength, Figures* out) {
    const int userId = static_cast<int>(GetCurrentProcessId()) + 1;
    TestSupport::FakeIdentity identity(userId, L"bench");
    CRoomData data(9, 9, kEchoGame, &identity, nullptr, "<Room/>");
    data.CreateTables(1, 2);
    PlayerRecord record = {};
    record.Size = sizeof(record);
    record.UserId = userId;
    record.SessionId = 1;
    record.TableNo = 1;
    record.SeatNo = 0;
    m_self = data.AddOrUpdatePlayer(&record);
    CGame game;
    m_game = &game;
    game.SetRoomData(&data);
    game.AddEventHandler(this);
    WriteEchoScript(BuildChannelName(9, 9, kEchoGame, userId));
    bool ok = game.Start() && PumpUntil(running);
    std::vector<uint8_t> body(bodyLength, 7);
    std::vector<double> samples;
    for (int i = 0; ok && i < kRounds; ++i) {
      replied = false;
      const double start = NowUs();
      game.SendGameMessage(kProbe, body.data(), static_cast<uint32_t>(body.size()));
      ok = PumpUntil(replied);
      samples.push_back(NowUs() - start);
    }
    game.Stop();
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    while (game.GetState() != kGameIdle && GetTickCount64() < deadline) Bench::PumpOnce(10);
    game.RemoveEventHandler(this);
    *out = Summarize(samples);
    return ok;
  }

  bool running = false;
  bool replied = false;

 private:
  CGame* m_game = nullptr;
  IPlayer* m_self = nullptr;
};

}  // namespace

int main() {
  int failures = 0;
  for (size_t bodyLength : {static_cast<size_t>(0), static_cast<size_t>(1024)}) {
    Figures bare, game;
    CBareChannel channel;
    CGameRoundTrip roundTrip;
    const bool bareOk = channel.Measure(bodyLength, &bare);
    const bool gameOk = roundTrip.Measure(bodyLength, &game);
    const std::string label = std::to_string(bodyLength) + "-byte body";
    Bench::Print(("bare channel, " + label).c_str(), bare);
    Bench::Print(("CGame, " + label).c_str(), game);
    if (!bareOk || !gameOk) {
      std::printf("round trips did not complete (bare %d, CGame %d)\n", bareOk, gameOk);
      ++failures;
    } else if (bare.p50 > 0 && bare.p99 > 0) {
      std::printf("ratio CGame/bare, %s: p50 %.2f, p99 %.2f\n", label.c_str(), game.p50 / bare.p50, game.p99 / bare.p99);
    }
  }
  return failures == 0 ? 0 : 1;
}
