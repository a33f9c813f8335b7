#include "hostmodules/gamechannel/GameChannel.h"

#include "hostmodules/gamechannel/WaitFlags.h"

namespace Ombra {
namespace GameChannel {
namespace {

uint32_t ReadU32(const uint8_t* view, size_t offset) {
    return *reinterpret_cast<const volatile uint32_t*>(view + offset);
}

HANDLE OpenNamedEvent(const std::wstring& name) {
    return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

}  // namespace

bool GameChannel::Open(const wchar_t* name) {
    Close();
    if (!IsValidChannelName(name)) return false;
    mapping_ = ScopedHandle(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name));
    if (!mapping_) return false;
    view_.Reset(MapViewOfFile(mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!view_.Get()) return Close(), false;
    MEMORY_BASIC_INFORMATION region = {};
    VirtualQuery(view_.Get(), &region, sizeof(region));
    const uint32_t size = ReadU32(view_.Get(), kOffsetSize);
    if (ReadU32(view_.Get(), kOffsetMagic) != kChannelMagic || ReadU32(view_.Get(), kOffsetVersion) != kChannelVersion ||
        size < kMinChannelSize || size > kMaxChannelSize || size > region.RegionSize) {
        return Close(), false;
    }
    toGame_.reset(new MessageQueue(view_.Get(), kOffsetToGameQueue, ToGamePlace(size)));
    toHost_.reset(new MessageQueue(view_.Get(), kOffsetToHostQueue, ToHostPlace(size)));
    if (!toGame_->HeaderMatches() || !toHost_->HeaderMatches()) return Close(), false;
    const std::wstring base = name;
    toGameEvent_ = ScopedHandle(OpenNamedEvent(ToGameEventName(base)));
    toHostEvent_ = ScopedHandle(OpenNamedEvent(ToHostEventName(base)));
    gameReadEvent_ = ScopedHandle(OpenNamedEvent(GameReadEventName(base)));
    hostReadEvent_ = ScopedHandle(OpenNamedEvent(HostReadEventName(base)));
    if (!toGameEvent_ || !toHostEvent_ || !gameReadEvent_ || !hostReadEvent_) return Close(), false;
    return true;
}

void GameChannel::Close() {
    toGame_.reset();
    toHost_.reset();
    view_.Reset();
    mapping_.Reset();
    toGameEvent_.Reset();
    toHostEvent_.Reset();
    gameReadEvent_.Reset();
    hostReadEvent_.Reset();
}

bool GameChannel::SayReady() {
    if (!IsOpen()) return false;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(view_.Get() + kOffsetGameState), 1);
    return SetEvent(toHostEvent_.Get()) != FALSE;
}

bool GameChannel::HostOpen() const { return IsOpen() && ReadU32(view_.Get(), kOffsetHostState) == 1; }

bool GameChannel::Send(const uint8_t* bytes, uint32_t length, DWORD waitMs) {
    if (!IsOpen() || (length > 0 && !bytes)) return false;
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        const MessageQueue::Result r = toHost_->Write(bytes, length);
        if (r == MessageQueue::Result::kOk) return SetEvent(toHostEvent_.Get()), true;
        if (r != MessageQueue::Result::kFull || !HostOpen()) return false;
        AnnounceWait(view_.Get(), kGameWriterWaits);
        if (toHost_->Write(bytes, length) == MessageQueue::Result::kOk) return SetEvent(toHostEvent_.Get()), true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        // The room signals this after taking messages out.
        WaitForSingleObject(hostReadEvent_.Get(), static_cast<DWORD>(deadline - now) < 50 ? static_cast<DWORD>(deadline - now) : 50);
    }
}

GameChannel::ReceiveResult GameChannel::Receive(std::vector<uint8_t>* message, DWORD timeoutMs) {
    if (!IsOpen()) return ReceiveResult::kClosed;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const MessageQueue::Result r = toGame_->Read(message);
        if (r == MessageQueue::Result::kOk) {
            if (TakeWaitingWriter(view_.Get(), kRoomWriterWaits)) SetEvent(gameReadEvent_.Get());
            return ReceiveResult::kMessage;
        }
        if (r == MessageQueue::Result::kCorrupt) return ReceiveResult::kCorrupt;
        if (!HostOpen()) return ReceiveResult::kClosed;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return ReceiveResult::kTimeout;
        // Short slices: the room's close is seen even when no event comes with it.
        const DWORD left = static_cast<DWORD>(deadline - now);
        WaitForSingleObject(toGameEvent_.Get(), left < 100 ? left : 100);
    }
}

}  // namespace GameChannel
}  // namespace Ombra
