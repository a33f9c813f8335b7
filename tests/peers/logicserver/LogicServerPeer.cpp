#include "tests/peers/logicserver/LogicServerPeer.h"

#include "tests/peers/PeerSockets.h"

#include <chrono>

namespace Ombra {
namespace Peers {
namespace {

constexpr unsigned kPollSliceMs = 50;  // how often a blocked step looks at the stop flag

}  // namespace

LogicServerPeer::LogicServerPeer(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(port, &port_);
}

LogicServerPeer::~LogicServerPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    CloseClient();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    WSACleanup();
}

LogicServerPeer& LogicServerPeer::Accept() {
    steps_.push_back([this] {
        CloseClient();
        if (!WaitReadable(listener_, stepTimeoutMs_)) return Fail("no client connected");
        client_ = accept(listener_, nullptr, nullptr);
        if (client_ == INVALID_SOCKET) return Fail("accept failed");
        BOOL noDelay = TRUE;
        setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        pending_.clear();
        return true;
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::Expect(uint16_t command) {
    steps_.push_back([this, command] {
        PeerFrame frame;
        bool closed = false;
        if (!ReadFrame(&frame, &closed)) return Fail(closed ? "client closed before a frame" : "no frame arrived");
        if (command != 0 && frame.command != command) {
            return Fail("expected command " + std::to_string(command) + ", got " + std::to_string(frame.command));
        }
        return true;
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::Push(uint16_t command, Bytes body) {
    PeerFrame frame;
    frame.command = command;
    frame.body = std::move(body);
    return Push(frame);
}

LogicServerPeer& LogicServerPeer::Push(const PeerFrame& frame) {
    Bytes bytes = BuildFrame(frame);
    steps_.push_back([this, bytes] { return SendAll(bytes.data(), bytes.size()) || Fail("send failed"); });
    return *this;
}

LogicServerPeer& LogicServerPeer::SendRaw(Bytes bytes, size_t chunk, unsigned delayMs) {
    steps_.push_back([this, bytes, chunk, delayMs] {
        const size_t piece = chunk == 0 ? bytes.size() : chunk;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            if (at > 0 && delayMs > 0) Sleep(delayMs);
            const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
            if (!SendAll(bytes.data() + at, n)) return Fail("send failed");
        }
        return true;
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::Delay(unsigned ms) {
    steps_.push_back([this, ms] {
        for (unsigned waited = 0; waited < ms && !stop_; waited += kPollSliceMs) Sleep(kPollSliceMs);
        return true;
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::Close() {
    steps_.push_back([this] {
        CloseClient();
        return true;
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::WaitClosed() {
    steps_.push_back([this] {
        for (;;) {
            PeerFrame frame;
            bool closed = false;
            if (ReadFrame(&frame, &closed)) continue;
            return closed || Fail("client did not close");
        }
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::Serve() {
    steps_.push_back([this] {
        for (;;) {
            PeerFrame frame;
            bool closed = false;
            if (!ReadFrame(&frame, &closed)) {
                if (closed || stop_) return true;
                continue;  // idle: keep serving
            }
            if (echo_) {
                Bytes bytes = BuildFrame(frame);
                if (!SendAll(bytes.data(), bytes.size())) return true;
                continue;
            }
            auto rule = rules_.find(frame.command);
            if (rule == rules_.end()) continue;
            for (const PeerFrame& answer : rule->second) {
                Bytes bytes = BuildFrame(answer);
                if (!SendAll(bytes.data(), bytes.size())) return true;
            }
        }
    });
    return *this;
}

LogicServerPeer& LogicServerPeer::On(uint16_t command, std::vector<PeerFrame> answers) {
    rules_[command] = std::move(answers);
    return *this;
}

LogicServerPeer& LogicServerPeer::EchoAll() {
    echo_ = true;
    return *this;
}

LogicServerPeer& LogicServerPeer::Repeat() {
    repeat_ = true;
    return *this;
}

LogicServerPeer& LogicServerPeer::StepTimeout(unsigned ms) {
    stepTimeoutMs_ = ms;
    return *this;
}

void LogicServerPeer::Start() { thread_ = std::thread(&LogicServerPeer::Run, this); }

void LogicServerPeer::Run() {
    do {
        for (const Step& step : steps_) {
            if (stop_) break;
            if (!step()) {
                repeat_ = false;
                break;
            }
        }
    } while (repeat_ && !stop_);
    std::lock_guard<std::mutex> guard(lock_);
    done_ = true;
    changed_.notify_all();
}

bool LogicServerPeer::WaitDone(unsigned timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return done_; });
}

std::string LogicServerPeer::Error() {
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
}

std::vector<PeerFrame> LogicServerPeer::Received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

bool LogicServerPeer::WaitReceived(size_t count, unsigned timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [this, count] { return received_.size() >= count; });
}

bool LogicServerPeer::Fail(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (error_.empty()) error_ = message;
    return false;
}

void LogicServerPeer::Record(const PeerFrame& frame) {
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back(frame);
    changed_.notify_all();
}

bool LogicServerPeer::SendAll(const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const int sent = send(client_, reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0);
        if (sent <= 0) return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool LogicServerPeer::WaitReadable(SOCKET s, unsigned timeoutMs) {
    for (unsigned waited = 0; waited < timeoutMs && !stop_; waited += kPollSliceMs) {
        if (ReadableWithin(s, kPollSliceMs)) return true;
    }
    return false;
}

bool LogicServerPeer::ReadFrame(PeerFrame* frame, bool* closed) {
    *closed = false;
    for (;;) {
        const int used = Peers::ReadFrame(pending_.data(), pending_.size(), frame);
        if (used < 0) {
            // Nothing after a malformed frame can be trusted: end this client.
            pending_.clear();
            CloseClient();
            *closed = true;
            return Fail("client sent a malformed frame");
        }
        if (used > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + used);
            Record(*frame);
            return true;
        }
        if (client_ == INVALID_SOCKET) {
            *closed = true;
            return false;
        }
        if (!WaitReadable(client_, stepTimeoutMs_)) return false;
        char chunk[16384];
        const int got = recv(client_, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            *closed = true;
            return false;
        }
        pending_.insert(pending_.end(), chunk, chunk + got);
    }
}

void LogicServerPeer::CloseClient() {
    if (client_ != INVALID_SOCKET) {
        closesocket(client_);
        client_ = INVALID_SOCKET;
    }
}

}  // namespace Peers
}  // namespace Ombra
