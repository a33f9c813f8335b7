#include "hostmodules/network/SharedMemoryChannel.h"

#include <new>

namespace Ombra {
namespace Network {

using namespace GameChannel;

namespace {

constexpr DWORD kWriteWaitMs = 2000;  // longest wait for the game to make room

// Makes a named event that must not exist yet.
HANDLE CreateFreshEvent(const std::wstring& name) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return nullptr;
    }
    return h;
}

}  // namespace

SharedMemoryChannel::~SharedMemoryChannel() {
    Close();
}

bool SharedMemoryChannel::Create(const wchar_t* name, uint32_t size) {
    if (view_.Get() || !IsValidChannelName(name) || size < kMinChannelSize || size > kMaxChannelSize) return false;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    const DWORD error = GetLastError();
    mapping_ = ScopedHandle(mapping);
    if (!mapping_ || error == ERROR_ALREADY_EXISTS) return Close(), false;
    view_.Reset(MapViewOfFile(mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
    if (!view_.Get()) return Close(), false;
    const std::wstring base = name;
    toGameEvent_ = ScopedHandle(CreateFreshEvent(ToGameEventName(base)));
    toHostEvent_ = ScopedHandle(CreateFreshEvent(ToHostEventName(base)));
    gameReadEvent_ = ScopedHandle(CreateFreshEvent(GameReadEventName(base)));
    hostReadEvent_ = ScopedHandle(CreateFreshEvent(HostReadEventName(base)));
    stopEvent_ = ScopedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!toGameEvent_ || !toHostEvent_ || !gameReadEvent_ || !hostReadEvent_ || !stopEvent_) return Close(), false;

    uint8_t* view = view_.Get();
    auto put = [view](size_t offset, uint32_t value) { *reinterpret_cast<volatile uint32_t*>(view + offset) = value; };
    toGame_.reset(new (std::nothrow) MessageQueue(view, kOffsetToGameQueue, ToGamePlace(size)));
    toHost_.reset(new (std::nothrow) MessageQueue(view, kOffsetToHostQueue, ToHostPlace(size)));
    if (!toGame_ || !toHost_) return Close(), false;
    toGame_->Initialize();
    toHost_->Initialize();
    put(kOffsetVersion, kChannelVersion);
    put(kOffsetSize, size);
    put(kOffsetHostState, 1);
    put(kOffsetGameState, 0);
    MemoryBarrier();
    put(kOffsetMagic, kChannelMagic);  // last: a game that sees the magic sees a whole header
    broken_ = false;
    try {
        watcher_ = std::thread(&SharedMemoryChannel::Watch, this, generation_);
    } catch (...) {
        return Close(), false;
    }
    return true;
}

void SharedMemoryChannel::Close() {
    ++generation_;
    if (stopEvent_) SetEvent(stopEvent_.Get());
    if (watcher_.joinable()) watcher_.join();
    if (view_.Get()) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(view_.Get() + kOffsetHostState), 0);
        if (toGameEvent_) SetEvent(toGameEvent_.Get());  // a waiting game sees the close at once
    }
    toGame_.reset();
    toHost_.reset();
    view_.Reset();
    mapping_.Reset();
    for (ScopedHandle* h : {&toGameEvent_, &toHostEvent_, &gameReadEvent_, &hostReadEvent_, &stopEvent_}) h->Reset();
}

bool SharedMemoryChannel::Write(const uint8_t* bytes, uint32_t length, int) {
    if (!toGame_ || broken_ || (length > 0 && !bytes)) return false;
    const ULONGLONG deadline = GetTickCount64() + kWriteWaitMs;
    for (;;) {
        const MessageQueue::Result r = toGame_->Write(bytes, length);
        if (r == MessageQueue::Result::kOk) return SetEvent(toGameEvent_.Get()), true;
        if (r == MessageQueue::Result::kCorrupt) broken_ = true;
        if (r != MessageQueue::Result::kFull) return false;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        const DWORD left = static_cast<DWORD>(deadline - now);
        WaitForSingleObject(gameReadEvent_.Get(), left < 50 ? left : 50);
    }
}

void SharedMemoryChannel::Watch(unsigned generation) {
    const volatile uint32_t* gameState = reinterpret_cast<const volatile uint32_t*>(view_.Get() + kOffsetGameState);
    bool readyTold = false;
    HANDLE handles[] = {stopEvent_.Get(), toHostEvent_.Get()};
    auto post = [this, generation](Notice notice, std::vector<uint8_t> message) {
        auto shared = std::make_shared<std::vector<uint8_t>>(std::move(message));
        callbacks_.Post([this, generation, notice, shared] { OnNotice(generation, notice, *shared); });
    };
    for (;;) {
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
        if (!readyTold && *gameState == 1) {
            readyTold = true;
            post(Notice::kReady, {});
        }
        for (;;) {
            std::vector<uint8_t> message;
            const MessageQueue::Result r = toHost_->Read(&message);
            if (r == MessageQueue::Result::kEmpty) break;
            if (r != MessageQueue::Result::kOk) {
                // A queue the game has scribbled on: stop reading rather than trust it.
                broken_ = true;
                post(Notice::kBroken, {});
                return;
            }
            post(Notice::kData, std::move(message));
        }
        SetEvent(hostReadEvent_.Get());
    }
}

void SharedMemoryChannel::OnNotice(unsigned generation, Notice notice, const std::vector<uint8_t>& message) {
    if (generation != generation_ || !listener_) return;
    switch (notice) {
    case Notice::kReady:
        listener_->OnPeerReady();
        break;
    case Notice::kData:
        if (!message.empty()) listener_->OnData(message.data(), static_cast<uint32_t>(message.size()));
        break;
    case Notice::kBroken:
        listener_->OnStateNotice();
        break;
    }
}

}  // namespace Network
}  // namespace Ombra
