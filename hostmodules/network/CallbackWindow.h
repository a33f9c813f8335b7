// CallbackWindow: carries work from worker threads back to the thread that created it.
// Owner: one module object (connection, channel, downloader); made and destroyed on the
// owner's thread, which must pump messages. Post may be called from any thread until the
// owner has joined its workers. Destroying it drops queued work, also from inside a callback.
// One window message runs at most kBatch pieces of work, in order; the rest follow in later
// messages, so a flood from one worker never holds the owner thread.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Ombra {
namespace Network {

// Unregisters the window class; the DLL calls it when it is freed, so that a later load at
// another address registers the class again with its own window procedure.
void UnregisterCallbackWindowClass(HINSTANCE instance);

class CallbackWindow {
public:
    static constexpr size_t kBatch = 16;

    CallbackWindow();
    ~CallbackWindow();
    CallbackWindow(const CallbackWindow&) = delete;
    CallbackWindow& operator=(const CallbackWindow&) = delete;

    bool IsValid() const { return window_ != nullptr; }
    // Queues work for the owner thread; any thread.
    void Post(std::function<void()> work);

    // Socket notifications (WSAAsyncSelect) come to this window as kSocketMessage and go to
    // the handler, on the owner thread. The handler may destroy the owner.
    static constexpr UINT kSocketMessage = WM_APP + 0x32;
    HWND Handle() const { return window_; }
    void SetSocketHandler(std::function<void(WPARAM, LPARAM)> handler) { socketHandler_ = std::move(handler); }
    // Owner thread: the handler is called again with these values, after the thread's
    // waiting input and timers when there are any, else after what is posted already.
    void RepeatSocketMessage(WPARAM wParam, LPARAM lParam);
    // Owner thread, after the socket was closed: its notices still queued and a repeat go,
    // so none can reach a later socket that got the same handle value.
    void DropSocketMessages();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Drain();
    // Asks for the next drain; protected by lock_.
    void NotifyLocked();

    HWND window_ = nullptr;
    std::mutex lock_;
    std::deque<std::function<void()>> queue_;  // Protected by lock_.
    bool notified_ = false;                    // Protected by lock_: a drain message is pending.
    std::shared_ptr<bool> alive_;              // Cleared by the destructor; read by Drain.
    std::function<void(WPARAM, LPARAM)> socketHandler_;  // owner thread only
    WPARAM repeatWParam_ = 0;                  // owner thread only: the values of a repeat
    LPARAM repeatLParam_ = 0;                  // that waits for its timer
};

}  // namespace Network
}  // namespace Ombra
