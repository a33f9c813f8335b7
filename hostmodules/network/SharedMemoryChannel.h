// SharedMemoryChannel: ISharedMemory, the room's side of a game channel (layout in
// hostmodules/gamechannel/ChannelLayout.h). Owner: the factory makes it and
// ReleaseSharedMemory deletes it, on the creating thread (which must pump messages).
// A watcher thread reads the game's messages and posts them to that thread; Close (also from
// inside a callback) stops the watcher and no callback arrives after it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "hostmodules/gamechannel/MessageQueue.h"
#include "hostmodules/gamechannel/ScopedHandles.h"
#include "hostmodules/network/CallbackWindow.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Network {

class SharedMemoryChannel final : public Client::Utility::ISharedMemory {
public:
    SharedMemoryChannel() = default;
    ~SharedMemoryChannel();
    bool IsValid() const { return callbacks_.IsValid(); }

    void SetListener(Client::Utility::ISharedMemoryListener* listener) override { listener_ = listener; }
    void Reserved1() override {}
    bool Write(const uint8_t* bytes, uint32_t length, int flag) override;
    void Reserved3() override {}
    bool Create(const wchar_t* name, uint32_t size) override;
    void Close() override;

private:
    enum class Notice { kReady, kData, kBroken };
    void Watch(unsigned generation);
    void OnNotice(unsigned generation, Notice notice, const std::vector<uint8_t>& message);

    Client::Utility::ISharedMemoryListener* listener_ = nullptr;
    GameChannel::ScopedHandle mapping_;
    GameChannel::ScopedView view_;
    GameChannel::ScopedHandle toGameEvent_, toHostEvent_, gameReadEvent_, hostReadEvent_, stopEvent_;
    std::unique_ptr<GameChannel::MessageQueue> toGame_, toHost_;
    std::atomic<bool> broken_{false};  // a queue was found corrupt: the channel carries nothing more
    std::thread watcher_;
    unsigned generation_ = 0;  // bumped by Close: notices of an earlier channel are dropped
    CallbackWindow callbacks_;  // declared last: destroyed after the watcher is joined
};

}  // namespace Network
}  // namespace Ombra
