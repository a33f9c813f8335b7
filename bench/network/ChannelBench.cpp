// Round trips of a 16-byte and a 10 KB message over a Network.dll game channel to an echoing
// game-program process, against floors between the same two kinds of processes, measured in
// the same run: a game that posts straight to the UI thread's window (the direct-post floor),
// a watcher thread of the UI's process that posts what the game signals (the relay floor),
// and a bare ping-pong of two named events (the platform's limit). Blocks of all sides
// alternate after a warm-up; the medians of the blocks' p50 are printed, and the ratios of the
// blocks round by round (PairedRatio.h).
//   ChannelBench.exe                      runs the benchmark
//   ChannelBench.exe --pong <name>        the event partner (started by the benchmark)
//   ChannelBench.exe --post <name> <hwnd> the posting partner (started by the benchmark)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BlockTimer.h"
#include "bench/network/PairedRatio.h"
#include "tests/support/HangGuard.h"
#include "utility/NetworkModule.h"

using namespace Ombra;
using Bench::NowUs;
using Bench::Side;

namespace {

constexpr int kRoundsPerBlock = 400;
constexpr int kBlocks = 15;
// Hang guards (ms, idle; scaled by OMBRA_TIME_SCALE): a partner process that has not been
// pinged for this long ends; the waits for the game program and for a partner's answer.
constexpr DWORD kPartnerIdleMs = 30000;
constexpr DWORD kWaitMs = 10000;

using Ombra::TestSupport::HangGuardMs;
constexpr UINT kPostedMessage = WM_APP + 9;

std::wstring Folder() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder = exe;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

HANDLE StartProcess(std::wstring commandLine) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

int Pong(const std::wstring& name) {
  HANDLE ping = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_Ping").c_str());
  HANDLE pong = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"_Pong").c_str());
  if (!ping || !pong) return 1;
  while (WaitForSingleObject(ping, HangGuardMs(kPartnerIdleMs)) == WAIT_OBJECT_0) SetEvent(pong);
  return 0;
}

int Post(const std::wstring& name, HWND window) {
  HANDLE ping = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_Ping").c_str());
  if (!ping) return 1;
  while (WaitForSingleObject(ping, HangGuardMs(kPartnerIdleMs)) == WAIT_OBJECT_0)
    PostMessageW(window, kPostedMessage, 0, 0);
  return 0;
}

long g_posted = 0;
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kPostedMessage) return ++g_posted, 0;
  return DefWindowProcW(w, m, wp, lp);
}

// p50 of one block of round trips: start one, then wait until done() moves.
template <class TStart, class TWait>
double Block(TStart start, TWait wait) {
  std::vector<double> samples;
  for (int i = 0; i < kRoundsPerBlock; ++i) {
    const double begin = NowUs();
    if (!start() || !wait()) return 1e9;
    samples.push_back(NowUs() - begin);
  }
  return Bench::Percentile(samples, 0.5);
}

class Echoes : public Client::Utility::ISharedMemoryListener {
 public:
  void OnData(const uint8_t*, uint32_t) override { ++received; }
  void OnStateNotice() override { broken = true; }
  void OnPeerReady() override { ready = true; }
  long received = 0;
  bool ready = false, broken = false;
};

std::vector<uint8_t> Message(uint16_t id, size_t total) {
  std::vector<uint8_t> m(total, 0x33);
  for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(total >> (8 * i));
  m[4] = 16, m[5] = 0, m[6] = static_cast<uint8_t>(id), m[7] = static_cast<uint8_t>(id >> 8);
  return m;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--pong") return Pong(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"--post") {
    return Post(argv[2],
                reinterpret_cast<HWND>(static_cast<uintptr_t>(_wcstoui64(argv[3], nullptr, 10))));
  }
  Client::Utility::INetworkFactory* factory = Bench::LoadNetworkFactory();
  if (!factory) return 1;
  const std::wstring self = L"\"" + Folder() + L"network_channel_bench.exe\" ";
  const std::wstring base = L"OmbraBench" + std::to_wstring(GetCurrentProcessId());

  // The window of this (UI) thread that the floors post to.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OmbraBenchPosted";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  auto waitPosted = [&](long before) {
    while (g_posted == before) Bench::PumpOnce(INFINITE);
    return true;
  };

  // Direct post: the partner posts to the window.
  HANDLE postPing = CreateEventW(nullptr, FALSE, FALSE, (base + L"P_Ping").c_str());
  HANDLE poster = StartProcess(
      self + L"--post " + base + L"P " +
      std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window))));
  // Relay and bare events: the partner signals back.
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, (base + L"E_Ping").c_str());
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, (base + L"E_Pong").c_str());
  HANDLE ponger = StartProcess(self + L"--pong " + base + L"E");
  // The relay's watcher waits for the partner and posts to the window while relaying.
  HANDLE relayPing = CreateEventW(nullptr, FALSE, FALSE, (base + L"R_Ping").c_str());
  HANDLE relayPong = CreateEventW(nullptr, FALSE, FALSE, (base + L"R_Pong").c_str());
  HANDLE relayPartner = StartProcess(self + L"--pong " + base + L"R");
  HANDLE stopRelay = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread relay([&] {
    HANDLE handles[] = {stopRelay, relayPong};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      PostMessageW(window, kPostedMessage, 0, 0);
    }
  });

  // The channel to an echoing game program.
  const std::wstring name = L"GLbench" + std::to_wstring(GetCurrentProcessId());
  Client::Utility::ISharedMemory* channel = factory->CreateSharedMemory();
  Echoes echoes;
  channel->SetListener(&echoes);
  if (!channel->Create(name.c_str(), 0x200000) || !poster || !ponger || !relayPartner) {
    std::printf("the channel or a partner could not be started\n");
    return 1;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring script = std::wstring(temp) + name + L".txt";
  std::ofstream(script.c_str()) << "ready\necho\n";
  HANDLE game =
      StartProcess(L"\"" + Folder() + L"GameProgramPeer.exe\" " + name + L" \"" + script + L"\"");
  const double deadline = NowUs() + HangGuardMs(kWaitMs) * 1e3;
  while (game && !echoes.ready && NowUs() < deadline) Bench::PumpOnce(10);
  if (!echoes.ready) {
    std::printf("the game program did not start\n");
    return 1;
  }
  auto channelBlock = [&](size_t size) {
    const std::vector<uint8_t> m = Message(0x601, size);
    long before = 0;
    return Block(
        [&] {
          before = echoes.received;
          return channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1);
        },
        [&] {
          while (echoes.received == before && !echoes.broken) Bench::PumpOnce(INFINITE);
          return !echoes.broken;
        });
  };
  long postedBefore = 0;
  Side small{"channel 16 B", [&] { return channelBlock(16); }};
  Side large{"channel 10 KB", [&] { return channelBlock(10240); }};
  Side direct{"direct post", [&] {
                return Block(
                    [&] {
                      postedBefore = g_posted;
                      return SetEvent(postPing) != FALSE;
                    },
                    [&] { return waitPosted(postedBefore); });
              }};
  Side relayed{"watcher relay", [&] {
                 return Block(
                     [&] {
                       postedBefore = g_posted;
                       return SetEvent(relayPing) != FALSE;
                     },
                     [&] { return waitPosted(postedBefore); });
               }};
  Side events{
      "event ping-pong", [&] {
        return Block(
            [&] { return SetEvent(ping) != FALSE; },
            [&] { return WaitForSingleObject(pong, HangGuardMs(kWaitMs)) == WAIT_OBJECT_0; });
      }};
  Bench::RunInterleaved({&small, &large, &direct, &relayed, &events}, kBlocks);

  std::printf("Game channel round trips between two processes (medians of %d blocks of %d)\n",
              kBlocks, kRoundsPerBlock);
  for (Side* s : {&events, &direct, &relayed, &small, &large})
    std::printf("p50 %-18s %8.1f us\n", s->name, s->median);
  Bench::PrintPairedRatio("channel_rtt_vs_direct_post", small, direct);
  Bench::PrintPairedRatio("channel_rtt_vs_relay", small, relayed);
  Bench::PrintPairedRatio("channel_rtt_vs_events", small, events);
  Bench::PrintPairedRatio("channel_10k_rtt_vs_direct_post", large, direct);

  const std::vector<uint8_t> stop = Message(0x502, 16);
  channel->Write(stop.data(), 16, 1);
  WaitForSingleObject(game, HangGuardMs(kWaitMs));
  CloseHandle(game);
  DeleteFileW(script.c_str());
  channel->Close();
  factory->ReleaseSharedMemory(channel, 1);
  SetEvent(stopRelay);
  relay.join();
  for (HANDLE partner : {poster, ponger, relayPartner}) {
    TerminateProcess(partner, 0);
    CloseHandle(partner);
  }
  return 0;
}
