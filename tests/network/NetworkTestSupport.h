// Helpers of the network module tests: the real Network.dll loaded from the program folder,
// and a message pump that waits for a condition on the calling thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "utility/NetworkModule.h"
#include "tests/support/MessagePump.h"

namespace Ombra {
namespace NetworkTests {

// Pumps this thread's messages until done() holds or timeoutMs passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    return TestSupport::PumpUntil(done, timeoutMs);
}
using TestSupport::PumpFor;

// Base of the callback recorders: the events in order, whether any came on another thread
// than the one that made the recorder, and an optional action run inside each callback.
class CallbackLog {
public:
    bool Has(const std::string& what) const {
        for (const std::string& e : events) if (e == what) return true;
        return false;
    }
    std::vector<std::string> events;
    bool wrongThread = false;
    std::function<void(const std::string&)> action;

protected:
    void Note(const std::string& what) {
        if (GetCurrentThreadId() != thread_) wrongThread = true;
        events.push_back(what);
        if (action) action(what);
    }

private:
    DWORD thread_ = GetCurrentThreadId();
};

class NetworkModule {
public:
    NetworkModule() : module_(LoadLibraryW(L"Network.dll")) {
        if (module_) {
            auto get = reinterpret_cast<Client::Utility::GetNetworkFactoryObjectFn>(
                reinterpret_cast<void*>(GetProcAddress(module_, Client::Utility::kNetworkFactoryExport)));
            if (get) factory_ = get();
        }
    }
    ~NetworkModule() {
        if (module_) FreeLibrary(module_);
    }
    Client::Utility::INetworkFactory* Factory() const { return factory_; }

private:
    HMODULE module_;
    Client::Utility::INetworkFactory* factory_ = nullptr;
};

}  // namespace NetworkTests
}  // namespace Ombra
