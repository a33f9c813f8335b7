// Round trips of a 16-byte and a 10 KB message over a Network.dll game channel to an echoing
// game-program process, against a bare ping-pong of two named events between the same two
// kinds of processes. Prints p50/p99 round-trip latency and the ratios.
//   ChannelBench.exe               runs the benchmark
//   ChannelBench.exe --pong <name> the event ping-pong partner (started by the benchmark)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "utility/NetworkModule.h"

using namespace Ombra;
using Bench::Figures;
using Bench::NowUs;
using Bench::Summarize;

namespace {

constexpr int kRounds = 3000;
constexpr DWORD kPartnerIdleMs = 10000;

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
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

int Pong(const std::wstring& name) {
    HANDLE ping = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_Ping").c_str());
    HANDLE pong = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"_Pong").c_str());
    if (!ping || !pong) return 1;
    while (WaitForSingleObject(ping, kPartnerIdleMs) == WAIT_OBJECT_0) SetEvent(pong);
    return 0;
}

bool EventFigures(Figures* out) {
    const std::wstring name = L"OmbraBenchEvents" + std::to_wstring(GetCurrentProcessId());
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, (name + L"_Ping").c_str());
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, (name + L"_Pong").c_str());
    HANDLE partner = StartProcess(L"\"" + Folder() + L"network_channel_bench.exe\" --pong " + name);
    if (!partner) return false;
    std::vector<double> samples;
    for (int i = 0; i < kRounds; ++i) {
        const double start = NowUs();
        SetEvent(ping);
        if (WaitForSingleObject(pong, 5000) != WAIT_OBJECT_0) return false;
        samples.push_back(NowUs() - start);
    }
    *out = Summarize(samples);
    TerminateProcess(partner, 0);
    CloseHandle(partner);
    return true;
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

bool ChannelFigures(Client::Utility::INetworkFactory* factory, Figures* small, Figures* large) {
    const std::wstring name = L"GLbench" + std::to_wstring(GetCurrentProcessId());
    Client::Utility::ISharedMemory* channel = factory->CreateSharedMemory();
    Echoes echoes;
    channel->SetListener(&echoes);
    if (!channel->Create(name.c_str(), 0x200000)) return false;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring script = std::wstring(temp) + name + L".txt";
    std::ofstream(script.c_str()) << "ready\necho\n";
    HANDLE game = StartProcess(L"\"" + Folder() + L"GameProgramPeer.exe\" " + name + L" \"" + script + L"\"");
    if (!game) return false;
    const double deadline = NowUs() + 10e6;
    while (!echoes.ready && NowUs() < deadline) Bench::PumpOnce(10);
    bool ok = echoes.ready;
    for (size_t size : {static_cast<size_t>(16), static_cast<size_t>(10240)}) {
        const std::vector<uint8_t> m = Message(0x601, size);
        std::vector<double> samples;
        for (int i = 0; ok && i < kRounds; ++i) {
            const long before = echoes.received;
            const double start = NowUs();
            ok = channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1);
            while (ok && echoes.received == before && !echoes.broken) Bench::PumpOnce(INFINITE);
            samples.push_back(NowUs() - start);
        }
        *(size == 16 ? small : large) = Summarize(samples);
    }
    const std::vector<uint8_t> stop = Message(0x502, 16);
    channel->Write(stop.data(), 16, 1);
    WaitForSingleObject(game, 5000);
    CloseHandle(game);
    DeleteFileW(script.c_str());
    channel->Close();
    factory->ReleaseSharedMemory(channel, 1);
    return ok && !echoes.broken;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--pong") return Pong(argv[2]);
    Client::Utility::INetworkFactory* factory = Bench::LoadNetworkFactory();
    if (!factory) return 1;
    Figures events, small, large;
    if (!EventFigures(&events)) {
        std::printf("the event ping-pong failed\n");
        return 1;
    }
    if (!ChannelFigures(factory, &small, &large)) {
        std::printf("the channel exchange failed\n");
        return 1;
    }
    std::printf("Game channel round trips between two processes (%d rounds each)\n", kRounds);
    Bench::Print("bare event ping-pong", events);
    Bench::Print("channel, 16-byte message", small);
    Bench::Print("channel, 10 KB message", large);
    std::printf("ratio channel / events, p50: 16 B %.2f, 10 KB %.2f; p99: 16 B %.2f, 10 KB %.2f\n", small.p50 / events.p50,
                large.p50 / events.p50, small.p99 / events.p99, large.p99 / events.p99);
    return 0;
}
