#include "hostmodules/network/TcpConnection.h"

#include <algorithm>

namespace Ombra {
namespace Network {

using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::kConnectionConnected;
using Client::Utility::kConnectionConnecting;
using Client::Utility::kConnectionIdle;

TcpConnection::TcpConnection() : alive_(std::make_shared<bool>(true)) {}

TcpConnection::~TcpConnection() {
    *alive_ = false;
    worker_.reset();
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
    state_ = kConnectionIdle;
}

bool TcpConnection::Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option,
                         uint32_t optionValue, uint32_t headerSize) {
    if (state_ != kConnectionConnected || !worker_) return false;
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
    return worker_->Send(std::move(frame));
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
    switch (event.kind) {
    case WorkerEvent::kConnected:
        state_ = kConnectionConnected;
        ForEachHandler([this](IBaseProtocolEvent* h) { h->OnConnected(this); });
        break;
    case WorkerEvent::kConnectFailed:
    case WorkerEvent::kClosed: {
        // The worker has ended: join it before anyone hears of the end.
        ++generation_;
        worker_.reset();
        state_ = kConnectionIdle;
        const int reason = event.reason;
        if (event.kind == WorkerEvent::kConnectFailed) {
            ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnConnectFailed(this, reason); });
        } else {
            ForEachHandler([this, reason](IBaseProtocolEvent* h) { h->OnClosed(this, reason); });
        }
        break;
    }
    case WorkerEvent::kFrame:
        DeliverFrame(event.frame);
        break;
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
