// Times Wirecore.dll against plain blocking Winsock code in the same build and run:
// UDP echo round trips (p50/p99) at 64 and 1200 bytes, receive throughput with 1 and 64
// sockets on 4 work threads, and the lateness of 1,000 timers. Prints "name value" lines
// that run_bench.sh turns into ratios.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "netruntime/BinaryPacket.h"
#include "netruntime/NetInterface.h"
#include "netruntime/ThreadsManager.h"
#include "netruntime/TimeUtils.h"
#include "netruntime/TimersManager.h"

namespace {

const unsigned kWorkThreads = 4;
const unsigned kSocketsPerThread = 64;
const int kEchoBlocks = 5;
const int kRoundTrips = 500;  // per block
const int kWarmUp = 100;
const int kThroughputDatagrams = 30000;
const int kThroughputSize = 64;
const int kSenders = 4;
const int kTimers = 1000;
const int kPlatformBuffer = 8 << 20;
const DWORD kQuietMs = 300;  // no datagram for this long: the sender's burst is over

using Ombra::Bench::NowUs;

unsigned Loopback() {
    return htonl(INADDR_LOOPBACK);
}

unsigned short PortOf(SOCKET s) {
    sockaddr_in address = {};
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return address.sin_port;
}

SOCKET PlainSocket() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Loopback();
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
    int size = kPlatformBuffer;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    return s;
}

sockaddr_in To(unsigned short port) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Loopback();
    to.sin_port = port;
    return to;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * (values.size() - 1) + 0.5);
    return values[index];
}

void Report(const char* name, double value) {
    printf("%s %.3f\n", name, value);
    fflush(stdout);
}

// ---- echo round trips ----

// Echoes each datagram to its sender from the work thread.
class EchoHandler : public SocketHandler {
public:
    void onPacketRcved(Packet* packet) override {
        unsigned ip = 0;
        unsigned short port = 0;
        packet->getRemoteAddr(ip, port);
        Packet* echo = new Packet(getSocketID(), packet->getPacketLen());
        echo->writeByteArray(packet->getPacketContent(), packet->getPacketLen());
        echo->AddReference();
        NetInterface::sendUDPPacket(getSocketID(), ip, port, echo);
    }
};

class WakeHandler : public SocketHandler {
public:
    explicit WakeHandler(HANDLE event) : event(event) {}
    void onPacketRcved(Packet*) override { SetEvent(event); }
    HANDLE event;
};

int RegisterOnLoopback(SocketHandler* handler, unsigned short* port, unsigned receiveLength = 2048) {
    int platform = 0;
    int id = NetInterface::registerSocketHandler(Loopback(), 0, handler, &platform, receiveLength, kPlatformBuffer,
                                                 kPlatformBuffer);
    if (id >= 0 && port)
        *port = PortOf(static_cast<SOCKET>(platform));
    return id;
}

std::vector<double> RuntimeEcho(unsigned size) {
    HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    unsigned short echoPort = 0, clientPort = 0;
    int echo = RegisterOnLoopback(new EchoHandler, &echoPort);
    int client = RegisterOnLoopback(new WakeHandler(arrived), &clientPort);
    std::vector<double> times;
    for (int i = 0; i < kWarmUp + kRoundTrips; ++i) {
        Packet* packet = BinaryPacket::makePacket(client, 1, 1, size - BinaryPacket::kHeaderSize);
        packet->AddReference();
        double start = NowUs();
        NetInterface::sendUDPPacket(client, Loopback(), echoPort, packet);
        if (WaitForSingleObject(arrived, 1000) != WAIT_OBJECT_0)
            continue;  // lost: not a round trip
        if (i >= kWarmUp)
            times.push_back(NowUs() - start);
    }
    NetInterface::unregisterSocket(echo);
    NetInterface::unregisterSocket(client);
    Sleep(50);
    CloseHandle(arrived);
    return times;
}

std::vector<double> PlainEcho(unsigned size) {
    SOCKET server = PlainSocket(), client = PlainSocket();
    DWORD timeout = 1000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::atomic<bool> done(false);
    std::thread echo([&] {
        std::vector<char> buffer(2048);
        while (!done) {
            sockaddr_in from = {};
            int fromLength = sizeof from;
            int n = recvfrom(server, buffer.data(), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0)
                sendto(server, buffer.data(), n, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    });
    sockaddr_in to = To(PortOf(server));
    std::vector<char> out(size, 1), in(2048);
    std::vector<double> times;
    for (int i = 0; i < kWarmUp + kRoundTrips; ++i) {
        double start = NowUs();
        sendto(client, out.data(), static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (recv(client, in.data(), static_cast<int>(in.size()), 0) <= 0)
            continue;
        if (i >= kWarmUp)
            times.push_back(NowUs() - start);
    }
    done = true;
    sendto(client, out.data(), 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);  // unblocks the echo loop
    echo.join();
    closesocket(server);
    closesocket(client);
    return times;
}

// ---- receive throughput ----

std::atomic<long> g_received(0);

class CountingHandler : public SocketHandler {
public:
    void onPacketRcved(Packet*) override { g_received.fetch_add(1, std::memory_order_relaxed); }
};

// kSenders threads send kThroughputDatagrams round-robin to the ports; returns the
// datagrams per second received, from the first send until the receivers fall quiet,
// and the share that was lost on the way (full platform buffers).
double Blast(const std::vector<unsigned short>& ports, double* lost) {
    std::vector<sockaddr_in> targets;
    for (unsigned short port : ports)
        targets.push_back(To(port));
    g_received = 0;
    double start = NowUs();
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&targets, t] {
            SOCKET sender = PlainSocket();
            std::vector<char> payload(kThroughputSize, 7);
            for (int i = t; i < kThroughputDatagrams; i += kSenders) {
                const sockaddr_in& to = targets[i % targets.size()];
                sendto(sender, payload.data(), kThroughputSize, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            closesocket(sender);
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    long last = -1;
    double lastChange = NowUs();
    while (g_received.load() != kThroughputDatagrams) {
        long now = g_received.load();
        if (now != last) {
            last = now;
            lastChange = NowUs();
        } else if (NowUs() - lastChange > kQuietMs * 1000.0) {
            break;
        }
        Sleep(1);
    }
    double end = g_received.load() == kThroughputDatagrams ? NowUs() : lastChange;
    *lost = 1.0 - static_cast<double>(g_received.load()) / kThroughputDatagrams;
    return g_received.load() / ((end - start) / 1e6);
}

double RuntimeThroughput(unsigned sockets, double* lost) {
    std::vector<int> ids;
    std::vector<unsigned short> ports;
    for (unsigned i = 0; i < sockets; ++i) {
        unsigned short port = 0;
        ids.push_back(RegisterOnLoopback(new CountingHandler, &port));
        ports.push_back(port);
    }
    Sleep(50);  // registrations reach their work threads
    double rate = Blast(ports, lost);
    for (int id : ids)
        NetInterface::unregisterSocket(id);
    Sleep(50);
    return rate;
}

// The same work on 4 threads of plain Winsock: each blocks in select over its share
// of the sockets and reads every ready one.
double PlainThroughput(unsigned sockets, double* lost) {
    std::vector<SOCKET> all;
    std::vector<unsigned short> ports;
    for (unsigned i = 0; i < sockets; ++i) {
        all.push_back(PlainSocket());
        ports.push_back(PortOf(all.back()));
    }
    std::atomic<bool> done(false);
    std::vector<std::thread> readers;
    unsigned threads = std::min<unsigned>(kWorkThreads, sockets);
    for (unsigned t = 0; t < threads; ++t) {
        readers.emplace_back([&, t] {
            std::vector<char> buffer(2048);
            while (!done) {
                fd_set ready;
                FD_ZERO(&ready);
                for (unsigned i = t; i < all.size(); i += threads)
                    FD_SET(all[i], &ready);
                timeval wait = {0, 20000};
                if (select(0, &ready, nullptr, nullptr, &wait) <= 0)
                    continue;
                for (unsigned i = t; i < all.size(); i += threads) {
                    if (FD_ISSET(all[i], &ready) && recv(all[i], buffer.data(), 2048, 0) > 0)
                        g_received.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    double rate = Blast(ports, lost);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    for (SOCKET s : all)
        closesocket(s);
    return rate;
}

// ---- timer lateness ----

std::vector<double> g_lateness;
LONG g_fired = 0;
HANDLE g_allFired = nullptr;

class LatenessTimer : public TimerHandler {
public:
    LatenessTimer(long long due, size_t index) : due(due), index(index) {}
    void onFirstExpired() override {
        g_lateness[index] = static_cast<double>(TimeUtils::Milliseconds() - due);
        if (InterlockedIncrement(&g_fired) == kTimers)
            SetEvent(g_allFired);
    }
    long long due;
    size_t index;
};

std::vector<double> TimerLateness() {
    g_lateness.assign(kTimers, 0);
    g_allFired = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::mt19937 random(1000);
    std::vector<unsigned> ids;
    const long long kNever = 1000LL * 3600;
    for (int i = 0; i < kTimers; ++i) {
        long long delay = 100 + random() % 1000;
        long long due = TimeUtils::Milliseconds() + delay;
        ids.push_back(TimersManager::getInstance()->registerTimerHandler(delay, kNever, new LatenessTimer(due, i)));
    }
    WaitForSingleObject(g_allFired, 10000);
    for (unsigned id : ids)
        TimersManager::getInstance()->removeTimerHandler(id, false);
    CloseHandle(g_allFired);
    return g_lateness;
}

}  // namespace

// Optional argument: "echo", "recv" or "timers" runs that part alone.
int main(int argc, char** argv) {
    std::string only = argc > 1 ? argv[1] : "";
    TimeUtils::Initialize();
    NetInterface::initialize();
    TimersManager::initialize();
    if (ThreadsManager::startThreads(kWorkThreads, kSocketsPerThread) != 0) {
        fprintf(stderr, "the runtime did not start\n");
        return 1;
    }
    for (unsigned size : {64u, 1200u}) {
        if (!only.empty() && only != "echo")
            break;
        std::vector<double> runtime, plain;
        for (int block = 0; block < kEchoBlocks; ++block) {
            std::vector<double> r = RuntimeEcho(size), p = PlainEcho(size);
            runtime.insert(runtime.end(), r.begin(), r.end());
            plain.insert(plain.end(), p.begin(), p.end());
        }
        printf("echo_%u_runtime_p50_us %.1f\necho_%u_runtime_p99_us %.1f\n", size, Percentile(runtime, 0.5), size,
               Percentile(runtime, 0.99));
        printf("echo_%u_plain_p50_us %.1f\necho_%u_plain_p99_us %.1f\n", size, Percentile(plain, 0.5), size,
               Percentile(plain, 0.99));
        fflush(stdout);
    }
    for (unsigned sockets : {1u, 64u}) {
        if (!only.empty() && only != "recv")
            break;
        double runtimeLost = 0, plainLost = 0;
        double runtime = RuntimeThroughput(sockets, &runtimeLost);
        double plain = PlainThroughput(sockets, &plainLost);
        printf("recv_%u_runtime_per_s %.0f\nrecv_%u_runtime_lost %.4f\n", sockets, runtime, sockets, runtimeLost);
        printf("recv_%u_plain_per_s %.0f\nrecv_%u_plain_lost %.4f\n", sockets, plain, sockets, plainLost);
        fflush(stdout);
    }
    if (only.empty() || only == "timers") {
        std::vector<double> lateness = TimerLateness();
        Report("timers_1000_late_p50_ms", Percentile(lateness, 0.5));
        Report("timers_1000_late_p99_ms", Percentile(lateness, 0.99));
        Report("timers_1000_late_max_ms", *std::max_element(lateness.begin(), lateness.end()));
    }

    ThreadsManager::stopThreads();
    TimersManager::destroy();
    NetInterface::destroy();
    return 0;
}
