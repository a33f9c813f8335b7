#include "hostmodules/network/SharedMemoryChannel.h"

#include <cstdio>
#include <new>

#include "hostmodules/gamechannel/WaitFlags.h"

namespace Ombra {
namespace Network {

using namespace GameChannel;

namespace {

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

// One notice on its way to the owner thread; a message gives its budget back when it goes.
struct SharedMemoryChannel::Posted {
    std::vector<uint8_t> message;
    std::unique_ptr<BudgetShare> share;
};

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
    wakeEvent_ = ScopedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!toGameEvent_ || !toHostEvent_ || !gameReadEvent_ || !hostReadEvent_ || !stopEvent_ || !wakeEvent_) {
        return Close(), false;
    }

    uint8_t* view = view_.Get();
    auto put = [view](size_t offset, uint32_t value) { *reinterpret_cast<volatile uint32_t*>(view + offset) = value; };
    toGame_.reset(new (std::nothrow) MessageQueue(view, kOffsetToGameQueue, ToGamePlace(size)));
    toHost_.reset(new (std::nothrow) MessageQueue(view, kOffsetToHostQueue, ToHostPlace(size)));
    std::shared_ptr<DeliveryBudget> budget(new (std::nothrow) DeliveryBudget(kMaxUndelivered, kMaxUndeliveredBytes));
    if (!toGame_ || !toHost_ || !budget || !budget->IsValid()) return Close(), false;
    toGame_->Initialize();
    toHost_->Initialize();
    put(kOffsetVersion, kChannelVersion);
    put(kOffsetSize, size);
    put(kOffsetHostState, 1);
    put(kOffsetGameState, 0);
    put(kOffsetWaitFlags, 0);
    MemoryBarrier();
    put(kOffsetMagic, kChannelMagic);  // last: a game that sees the magic sees a whole header
    broken_ = false;
    finishing_ = false;
    finishPosted_ = false;
    droppedWrites_ = 0;
    watching_ = true;
    try {
        watcher_ = std::thread(&SharedMemoryChannel::Watch, this, generation_, budget);
    } catch (...) {
        watching_ = false;
        return Close(), false;
    }
    return true;
}

void SharedMemoryChannel::FinishReading() {
    if (!view_.Get() || finishing_.exchange(true)) return;
    // A watcher that stopped on a scribbled queue reads nothing more: the end is now.
    if (!watching_) {
        PostFinished(generation_);
        return;
    }
    SetEvent(wakeEvent_.Get());
}

void SharedMemoryChannel::Close() {
    ++generation_;
    if (stopEvent_) SetEvent(stopEvent_.Get());
    if (watcher_.joinable()) watcher_.join();
    if (view_.Get()) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(view_.Get() + kOffsetHostState), 0);
        if (toGameEvent_) SetEvent(toGameEvent_.Get());  // a waiting game sees the close at once
    }
    {
        std::lock_guard<std::mutex> guard(writeLock_);
        droppedWrites_ += static_cast<unsigned>(queued_.size());
        if (droppedWrites_ > 0) {
            char line[96];
            std::snprintf(line, sizeof(line), "Network: %u messages to the game were dropped\n", droppedWrites_);
            OutputDebugStringA(line);
        }
        droppedWrites_ = 0;
        queued_.clear();
        queuedBytes_ = 0;
    }
    toGame_.reset();
    toHost_.reset();
    view_.Reset();
    mapping_.Reset();
    for (ScopedHandle* h : {&toGameEvent_, &toHostEvent_, &gameReadEvent_, &hostReadEvent_, &stopEvent_, &wakeEvent_}) {
        h->Reset();
    }
}

bool SharedMemoryChannel::Write(const uint8_t* bytes, uint32_t length, int) {
    if (!toGame_ || broken_ || (length > 0 && !bytes) || length > toGame_->MaxMessageSize()) return false;
    std::lock_guard<std::mutex> guard(writeLock_);
    if (queued_.empty()) {
        const MessageQueue::Result r = toGame_->Write(bytes, length);
        if (r == MessageQueue::Result::kOk) return SetEvent(toGameEvent_.Get()), true;
        if (r == MessageQueue::Result::kCorrupt) broken_ = true;
        if (r != MessageQueue::Result::kFull) return false;
    }
    // The game has no room now: the watcher writes it out later, behind what waits already.
    if (!queued_.empty() && (queued_.size() >= kMaxQueuedWrites || queuedBytes_ + length > kMaxQueuedWriteBytes)) {
        ++droppedWrites_;
        return false;
    }
    try {
        queued_.emplace_back(bytes, bytes + length);
    } catch (...) {
        ++droppedWrites_;
        return false;
    }
    queuedBytes_ += length;
    SetEvent(wakeEvent_.Get());
    return true;
}

bool SharedMemoryChannel::FlushQueuedWrites() {
    std::lock_guard<std::mutex> guard(writeLock_);
    bool wrote = false;
    bool announced = false;
    while (!queued_.empty()) {
        const std::vector<uint8_t>& next = queued_.front();
        const MessageQueue::Result r = toGame_->Write(next.data(), static_cast<uint32_t>(next.size()));
        if (r == MessageQueue::Result::kFull && !announced) {
            // Ask the game to say when it has read, then look once more.
            AnnounceWait(view_.Get(), kRoomWriterWaits);
            announced = true;
            continue;
        }
        if (r == MessageQueue::Result::kFull) break;
        if (r != MessageQueue::Result::kOk) {
            queued_.clear();
            queuedBytes_ = 0;
            return false;
        }
        queuedBytes_ -= next.size();
        queued_.pop_front();
        wrote = true;
    }
    if (wrote) SetEvent(toGameEvent_.Get());
    return true;
}

void SharedMemoryChannel::PostNotice(unsigned generation, Notice notice, std::shared_ptr<Posted> posted) {
    callbacks_.Post([this, generation, notice, posted] {
        static const std::vector<uint8_t> kNone;
        OnNotice(generation, notice, posted ? posted->message : kNone);
    });
}

void SharedMemoryChannel::PostFinished(unsigned generation) {
    if (!finishPosted_.exchange(true)) PostNotice(generation, Notice::kFinished, nullptr);
}

bool SharedMemoryChannel::ReadMessages(unsigned generation, const std::shared_ptr<DeliveryBudget>& budget, bool* empty,
                                       size_t* finishLeft) {
    bool took = false;
    *empty = false;
    while ((!finishLeft || *finishLeft > 0) && budget->HasRoom()) {
        std::shared_ptr<Posted> posted = std::make_shared<Posted>();
        const MessageQueue::Result r = toHost_->Read(&posted->message);
        if (r == MessageQueue::Result::kEmpty) {
            *empty = true;
            break;
        }
        if (r != MessageQueue::Result::kOk) return false;
        took = true;
        if (finishLeft) {
            const size_t record = kRecordPrefix + ((posted->message.size() + 3) & ~static_cast<size_t>(3));
            *finishLeft -= record < *finishLeft ? record : *finishLeft;
        }
        posted->share.reset(new BudgetShare(budget, posted->message.size()));
        PostNotice(generation, Notice::kData, std::move(posted));
    }
    if (took && TakeWaitingWriter(view_.Get(), kGameWriterWaits)) SetEvent(hostReadEvent_.Get());
    return true;
}

void SharedMemoryChannel::Watch(unsigned generation, std::shared_ptr<DeliveryBudget> budget) {
    const volatile uint32_t* gameState = reinterpret_cast<const volatile uint32_t*>(view_.Get() + kOffsetGameState);
    bool readyTold = false;
    bool finishSeen = false;
    // Once the game has ended its queue holds at most its capacity: reading more than that
    // means another writer, which must not hold off the end.
    size_t finishLeft = 0;
    // Woken by the game's messages, by the game having read (room for queued writes), by
    // Write queueing one, and by delivered messages giving budget back.
    HANDLE handles[] = {stopEvent_.Get(), toHostEvent_.Get(), gameReadEvent_.Get(), wakeEvent_.Get(),
                        budget->SpaceEvent()};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(5, handles, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + 5) return;
        // Read before the queue: once the game has ended, an empty queue is its end.
        const bool finishing = finishing_;
        if (finishing && !finishSeen) {
            finishSeen = true;
            finishLeft = toHost_->MaxMessageSize() + 2 * kRecordPrefix;
        }
        if (!readyTold && *gameState == 1) {
            readyTold = true;
            PostNotice(generation, Notice::kReady, nullptr);
        }
        bool empty = false;
        if (!FlushQueuedWrites() || !ReadMessages(generation, budget, &empty, finishing ? &finishLeft : nullptr)) {
            // A queue the game has scribbled on: stop rather than trust it.
            broken_ = true;
            watching_ = false;
            if (finishing_) {
                PostFinished(generation);
            } else {
                PostNotice(generation, Notice::kBroken, nullptr);
            }
            return;
        }
        if (finishing && (empty || finishLeft == 0)) {
            // Everything the game wrote is posted; the end follows it.
            watching_ = false;
            PostFinished(generation);
            return;
        }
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
    case Notice::kFinished:
        listener_->OnStateNotice();
        break;
    }
}

}  // namespace Network
}  // namespace Ombra
