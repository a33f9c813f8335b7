// Small frames through a Network.dll connection against a plain blocking Winsock loop, both
// to the same echoing logic-server peer on loopback. Prints frames per second (64 frames in
// flight), p50/p99 round-trip latency (one frame in flight), and the ratios.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "utility/NetworkModule.h"

using namespace Ombra;
using Bench::Figures;
using Bench::NowUs;

namespace {

constexpr uint16_t kCommand = 0x2105;
constexpr uint32_t kBodySize = 32;
constexpr int kLatencyRounds = 5000;
constexpr int kThroughputFrames = 20000;
constexpr int kWindow = 64;

class EchoCounter : public Client::Protocol::IBaseProtocolEvent, public Client::Protocol::IProtocol {
public:
    void OnConnected(Client::Utility::INetworkConnection*) override { connected = true; }
    void OnConnectFailed(Client::Utility::INetworkConnection*, int) override { failed = true; }
    void OnClosed(Client::Utility::INetworkConnection*, int) override { failed = true; }
    void OnOtherNotice(Client::Utility::INetworkConnection*, int, int) override {}
    void Attach(Client::Utility::INetworkConnection*) override {}
    void OnReceive(const uint8_t*, const uint8_t*, uint32_t) override { ++received; }
    bool connected = false, failed = false;
    long received = 0;
};

bool ModuleFigures(Client::Utility::INetworkFactory* factory, uint16_t port, Figures* latency, Figures* throughput) {
    Client::Utility::INetworkConnection* c = factory->CreateConnection();
    EchoCounter counter;
    c->AddEventHandler(&counter);
    c->RegisterProtocol(&counter, &kCommand, 1);
    c->Connect(L"127.0.0.1", port);
    while (!counter.connected && !counter.failed) Bench::PumpOnce(10);
    if (counter.failed) return false;
    std::vector<uint8_t> buffer(c->GetHeaderSize() + kBodySize, 0x5A);
    auto send = [&] { return c->Send(kCommand, buffer.data(), kBodySize, 0, 0, c->GetHeaderSize()); };

    std::vector<double> samples;
    for (int i = 0; i < kLatencyRounds && !counter.failed; ++i) {
        const long before = counter.received;
        const double start = NowUs();
        send();
        while (counter.received == before && !counter.failed) Bench::PumpOnce(INFINITE);
        samples.push_back(NowUs() - start);
    }
    *latency = Bench::Summarize(samples);

    const long base = counter.received;
    long sent = 0;
    const double start = NowUs();
    while (counter.received - base < kThroughputFrames && !counter.failed) {
        while (sent < kThroughputFrames && sent - (counter.received - base) < kWindow) {
            send();
            ++sent;
        }
        Bench::PumpOnce(INFINITE);
    }
    throughput->perSecond = kThroughputFrames * 1e6 / (NowUs() - start);
    factory->ReleaseConnection(c, 1);
    return !counter.failed;
}

// The same exchange with plain blocking calls on this thread.
bool PlainFigures(uint16_t port, Figures* latency, Figures* throughput) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    Peers::PeerFrame frame;
    frame.command = kCommand;
    frame.body.assign(kBodySize, 0x5A);
    const std::vector<uint8_t> bytes = Peers::BuildFrame(frame);
    std::vector<uint8_t> pending;
    auto send = [&] { return ::send(s, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0) > 0; };
    // Blocks until one more whole frame came back.
    auto receive = [&]() -> bool {
        for (;;) {
            Peers::PeerFrame got;
            const int used = Peers::ReadFrame(pending.data(), pending.size(), &got);
            if (used > 0) {
                pending.erase(pending.begin(), pending.begin() + used);
                return true;
            }
            if (used < 0) return false;
            char chunk[65536];
            const int n = recv(s, chunk, sizeof(chunk), 0);
            if (n <= 0) return false;
            pending.insert(pending.end(), chunk, chunk + n);
        }
    };
    std::vector<double> samples;
    for (int i = 0; i < kLatencyRounds; ++i) {
        const double start = NowUs();
        if (!send() || !receive()) return false;
        samples.push_back(NowUs() - start);
    }
    *latency = Bench::Summarize(samples);
    const double start = NowUs();
    int sent = 0, received = 0;
    while (received < kThroughputFrames) {
        while (sent < kThroughputFrames && sent - received < kWindow) {
            if (!send()) return false;
            ++sent;
        }
        if (!receive()) return false;
        ++received;
    }
    throughput->perSecond = kThroughputFrames * 1e6 / (NowUs() - start);
    closesocket(s);
    return true;
}

}  // namespace

int main() {
    Client::Utility::INetworkFactory* factory = Bench::LoadNetworkFactory();
    if (!factory) return 1;
    Peers::LogicServerPeer peer;
    peer.EchoAll().StepTimeout(60000).Accept().Serve().Repeat();
    peer.Start();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Figures moduleLatency, moduleThroughput, plainLatency, plainThroughput;
    if (!PlainFigures(peer.Port(), &plainLatency, &plainThroughput) ||
        !ModuleFigures(factory, peer.Port(), &moduleLatency, &moduleThroughput)) {
        std::printf("the exchange with the echo peer failed\n");
        return 1;
    }
    std::printf("Connection, %u-byte bodies over loopback TCP\n", kBodySize);
    Bench::Print("plain Winsock, round trip", plainLatency);
    Bench::Print("Network.dll, round trip", moduleLatency);
    std::printf("%-34s %12.0f /s\n", "plain Winsock, 64 in flight", plainThroughput.perSecond);
    std::printf("%-34s %12.0f /s\n", "Network.dll, 64 in flight", moduleThroughput.perSecond);
    std::printf("ratio Network.dll / plain: throughput %.2f, p50 latency %.2f, p99 latency %.2f\n",
                moduleThroughput.perSecond / plainThroughput.perSecond, moduleLatency.p50 / plainLatency.p50,
                moduleLatency.p99 / plainLatency.p99);
    return 0;
}
