#include "hostmodules/network/TcpConnection.h"

#include <algorithm>
#include <new>

namespace Ombra {
namespace Network {

using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::kConnectionConnected;
using Client::Utility::kConnectionConnecting;
using Client::Utility::kConnectionIdle;

namespace {

// Bytes Send may leave queued behind a slow server before it refuses more.
constexpr size_t kMaxOutbox = 16 * 1024 * 1024;
constexpr int kReadChunk = 64 * 1024;
// The event of the read this connection asks for again itself (no FD_ bit).
constexpr int kRepeatedRead = 0x4000;

}  // namespace

TcpConnection::TcpConnection() : alive_(std::make_shared<bool>(true)) {
    WSADATA data;
    winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    callbacks_.SetSocketHandler([this](WPARAM wParam, LPARAM lParam) { OnSocketMessage(wParam, lParam); });
}

TcpConnection::~TcpConnection() {
    *alive_ = false;
    worker_.reset();
    CloseSocket();
    if (winsockStarted_) WSACleanup();
}

void TcpConnection::CloseSocket() {
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);  // also ends its notifications
        callbacks_.DropSocketMessages();
    }
    socket_ = INVALID_SOCKET;
    assembler_ = FrameAssembler();
    outbox_.clear();
    outboxStart_ = 0;
    peerClosed_ = false;
    closeReason_ = 0;
    readRepeat_ = false;
    socketDrained_ = false;
}

bool TcpConnection::Connect(const wchar_t* address, uint16_t port) {
    if (state_ != kConnectionIdle || !address || !*address || port == 0) return false;
    const unsigned generation = ++generation_;
    worker_.reset(new SocketWorker(address, port, [this, generation](WorkerEvent&& event) {
        auto shared = std::make_shared<WorkerEvent>(std::move(event));
        callbacks_.Post([this, generation, shared] { OnWorkerEvent(generation, *shared); });
    }));
    if (!worker_->Start()) {
        worker_.reset();
        return false;
    }
    state_ = kConnectionConnecting;
    return true;
}

void TcpConnection::Close() {
    ++generation_;
    worker_.reset();
    CloseSocket();
    state_ = kConnectionIdle;
}

bool TcpConnection::Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option,
                         uint32_t optionValue, uint32_t headerSize) {
    if (state_ != kConnectionConnected || socket_ == INVALID_SOCKET) return false;
    if (bodyLength > kMaxFrameLength - kFrameHeaderSize) return false;
    if (bodyLength > 0 && !buffer) return false;
    std::vector<uint8_t> frame(kFrameHeaderSize + bodyLength);
    FrameFields fields;
    fields.command = command;
    fields.option = option;
    fields.optionValue = optionValue;
    fields.sessionId = sessionId_;
    fields.userId = userId_;
    WriteFrameHeader(frame.data(), fields, bodyLength);
    if (bodyLength > 0) std::copy(buffer + headerSize, buffer + headerSize + bodyLength, frame.begin() + kFrameHeaderSize);
    const size_t queued = outbox_.size() - outboxStart_;
    if (queued + frame.size() > kMaxOutbox) return false;
    if (queued == 0) {
        outbox_.swap(frame);
        outboxStart_ = 0;
    } else {
        outbox_.insert(outbox_.end(), frame.begin(), frame.end());
    }
    // Written at once; what the socket does not take goes out on FD_WRITE.
    const int error = Flush();
    if (error == 0) return true;
    // A broken connection is reported as closed, from the window, not from inside Send.
    const unsigned generation = generation_;
    callbacks_.Post([this, generation, error] {
        if (generation == generation_ && state_ == kConnectionConnected) EndWith(error, false);
    });
    return false;
}

int TcpConnection::Flush() {
    while (outboxStart_ < outbox_.size()) {
        const size_t left = outbox_.size() - outboxStart_;
        const int chunk = left > 0x100000 ? 0x100000 : static_cast<int>(left);
        const int sent = send(socket_, reinterpret_cast<const char*>(outbox_.data() + outboxStart_), chunk, 0);
        if (sent == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            return error == WSAEWOULDBLOCK ? 0 : error;
        }
        outboxStart_ += static_cast<size_t>(sent);
    }
    outbox_.clear();
    outboxStart_ = 0;
    return 0;
}

void TcpConnection::AddEventHandler(IBaseProtocolEvent* handler) {
    if (handler && !HasHandler(handler)) handlers_.push_back(handler);
}

void TcpConnection::RemoveEventHandler(IBaseProtocolEvent* handler) {
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

void TcpConnection::RegisterProtocol(IProtocol* protocol, const uint16_t* ids, uint32_t count) {
    if (!protocol) return;
    auto it = std::find_if(protocols_.begin(), protocols_.end(),
                           [protocol](const Registration& r) { return r.protocol == protocol; });
    if (it == protocols_.end()) {
        protocols_.push_back(Registration{protocol, {}});
        it = protocols_.end() - 1;
    }
    for (uint32_t i = 0; ids && i < count; ++i) {
        if (std::find(it->ids.begin(), it->ids.end(), ids[i]) == it->ids.end()) it->ids.push_back(ids[i]);
    }
}

void TcpConnection::UnregisterProtocol(IProtocol* protocol) {
    protocols_.erase(std::remove_if(protocols_.begin(), protocols_.end(),
                                    [protocol](const Registration& r) { return r.protocol == protocol; }),
                     protocols_.end());
}

bool TcpConnection::HasHandler(IBaseProtocolEvent* handler) const {
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

bool TcpConnection::IsRegistered(IProtocol* protocol, uint16_t command) const {
    for (const Registration& r : protocols_) {
        if (r.protocol == protocol) return std::find(r.ids.begin(), r.ids.end(), command) != r.ids.end();
    }
    return false;
}

template <typename Fn>
bool TcpConnection::ForEachHandler(Fn fn) {
    std::shared_ptr<bool> alive = alive_;
    const unsigned generation = generation_;
    const std::vector<IBaseProtocolEvent*> snapshot = handlers_;
    for (IBaseProtocolEvent* handler : snapshot) {
        if (!HasHandler(handler)) continue;  // removed by an earlier handler
        fn(handler);
        if (!*alive || generation != generation_) return false;
    }
    return true;
}

void TcpConnection::OnWorkerEvent(unsigned generation, WorkerEvent& event) {
    if (generation != generation_) return;
    // The worker has ended: join it before anyone hears of the outcome.
    worker_.reset();
    if (event.kind == WorkerEvent::kConnected) {
        OnConnected(event.TakeSocket());
    } else {
        EndWith(event.reason, true);
    }
}

void TcpConnection::OnConnected(SOCKET socket) {
    socket_ = socket;
    if (readChunk_.size() != kReadChunk) readChunk_.resize(kReadChunk);
    if (WSAAsyncSelect(socket_, callbacks_.Handle(), CallbackWindow::kSocketMessage, FD_READ | FD_WRITE | FD_CLOSE) ==
        SOCKET_ERROR) {
        EndWith(WSAGetLastError(), true);
        return;
    }
    state_ = kConnectionConnected;
    // Bytes that came with the connect are read without waiting for a notice of them.
    readRepeat_ = true;
    callbacks_.RepeatSocketMessage(static_cast<WPARAM>(socket_), WSAMAKESELECTREPLY(kRepeatedRead, 0));
    ForEachHandler([this](IBaseProtocolEvent* h) { h->OnConnected(this); });
}

void TcpConnection::EndWith(int reason, bool connectFailed) {
    ++generation_;
    worker_.reset();
    CloseSocket();
    state_ = kConnectionIdle;
    if (connectFailed) {
        ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnConnectFailed(this, reason); });
    } else {
        ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnClosed(this, reason); });
    }
}

void TcpConnection::OnSocketMessage(WPARAM wParam, LPARAM lParam) {
    // A notice of an earlier socket (closed meanwhile) is not this one's.
    if (socket_ == INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_) return;
    const int event = WSAGETSELECTEVENT(lParam);
    const int error = WSAGETSELECTERROR(lParam);
    if (event == FD_WRITE) {
        const int failed = error != 0 ? error : Flush();
        if (failed != 0) EndWith(failed, false);
        return;
    }
    if (event == FD_CLOSE) {
        peerClosed_ = true;
        closeReason_ = error;
    } else if (event == FD_READ && error != 0) {
        EndWith(error, false);
        return;
    }
    if (event == FD_READ || event == FD_CLOSE) socketDrained_ = false;
    // While a repeat is asked for, reading waits for it: not reading keeps further FD_READ
    // notices from overtaking the thread's input and timers.
    if (readRepeat_ && event != kRepeatedRead) return;
    ReadAndDeliver();
}

void TcpConnection::ReadAndDeliver() {
    readRepeat_ = false;
    std::shared_ptr<bool> alive = alive_;
    const unsigned generation = generation_;
    for (size_t delivered = 0;;) {
        if (delivered == CallbackWindow::kBatch) {
            // The rest waits its turn behind the thread's other messages.
            if (!readRepeat_) {
                readRepeat_ = true;
                callbacks_.RepeatSocketMessage(static_cast<WPARAM>(socket_), WSAMAKESELECTREPLY(kRepeatedRead, 0));
            }
            return;
        }
        std::vector<uint8_t> frame;
        FrameAssembler::Result r = FrameAssembler::Result::kNeedMore;
        try {
            r = assembler_.Next(&frame);
        } catch (const std::bad_alloc&) {
            return EndWith(kReasonNoResources, false);
        }
        if (r == FrameAssembler::Result::kMalformed) return EndWith(kReasonMalformedFrame, false);
        if (r == FrameAssembler::Result::kFrame) {
            DeliverFrame(frame);
            if (!*alive || generation != generation_) return;
            ++delivered;
            continue;
        }
        // A read that empties the socket re-arms FD_READ for the next bytes: no read to
        // find it empty (also not when a repeat continues the batch), except to see the end
        // after FD_CLOSE.
        if (socketDrained_ && !peerClosed_) return;
        const int got = recv(socket_, reinterpret_cast<char*>(readChunk_.data()), kReadChunk, 0);
        socketDrained_ = got < kReadChunk;
        if (got > 0) {
            try {
                assembler_.Append(readChunk_.data(), static_cast<size_t>(got));
            } catch (const std::bad_alloc&) {
                return EndWith(kReasonNoResources, false);
            }
            continue;
        }
        const int error = got == 0 ? 0 : WSAGetLastError();
        if (error == WSAEWOULDBLOCK && !peerClosed_) return;  // FD_READ comes with the next bytes
        // After FD_CLOSE nothing more comes, whatever the last read said.
        if (got == 0 || error == WSAEWOULDBLOCK) return EndWith(peerClosed_ ? closeReason_ : kReasonPeerClosed, false);
        return EndWith(error, false);
    }
}

void TcpConnection::DeliverFrame(const std::vector<uint8_t>& frame) {
    const uint8_t* header = frame.data();
    const uint16_t command = static_cast<uint16_t>(header[kOffsetCommand] | (header[kOffsetCommand + 1] << 8));
    const uint8_t* body = header + kFrameHeaderSize;
    const uint32_t bodyLength = static_cast<uint32_t>(frame.size() - kFrameHeaderSize);
    std::vector<IProtocol*> targets;
    for (const Registration& r : protocols_) {
        if (std::find(r.ids.begin(), r.ids.end(), command) != r.ids.end()) targets.push_back(r.protocol);
    }
    std::shared_ptr<bool> alive = alive_;
    const unsigned generation = generation_;
    for (IProtocol* protocol : targets) {
        if (!IsRegistered(protocol, command)) continue;  // unregistered by an earlier receiver
        protocol->OnReceive(header, body, bodyLength);
        if (!*alive || generation != generation_) return;
    }
}

}  // namespace Network
}  // namespace Ombra
