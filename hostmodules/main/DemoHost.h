// CDemoHost: the start-up object of the demo Main.dll. Run says what it does on the standard
// output (when the process has one) and in the Utility module's log, then runs the hall's
// message loop until a deferred callback of the Utility module, requested at start, arrives
// and ends it. Made by GetStartUpObject, destroyed by DestroyStartUpObject; main thread only.
#pragma once

#include "launcher/StartUpModule.h"
#include "utility/UtilityModule.h"

#include <windows.h>

#include <string>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Exit codes of Run.
constexpr int kExitOk = 0;
constexpr int kExitNoUtilityModule = 1;   // Utility.dll or one of its exports is missing
constexpr int kExitCallbackTimedOut = 2;  // the deferred callback never came

// How long the message loop waits for the deferred callback, in ms.
constexpr UINT kCallbackTimeoutMs = 10000;

class CDemoHost final : public Client::Launcher::IStartUpObject, private Client::Utility::IAsyncCallBackEvent {
public:
    CDemoHost();
    ~CDemoHost();
    CDemoHost(const CDemoHost&) = delete;
    CDemoHost& operator=(const CDemoHost&) = delete;

    int Run(HINSTANCE instance, const wchar_t* commandLine, int showCommand) override;

private:
    void OnAsyncCallBack(int value, void* object) override;
    bool BindUtilityModule();
    int RunMessageLoop();
    // One line to the standard output and the log.
    void Say(const std::wstring& text);

    HMODULE m_utility = nullptr;
    Client::Utility::ILogObject* m_log = nullptr;
    Client::Utility::RequestAsyncCallBackFunction m_request = nullptr;
    Client::Utility::RemoveAsyncCallBackEventHandlerFunction m_remove = nullptr;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
