#include "hostmodules/network/CallbackWindow.h"

namespace Ombra {
namespace Network {
namespace {

const wchar_t kClassName[] = L"OmbraNetworkCallbackWindow";
const UINT kDrainMessage = WM_APP + 0x31;

HINSTANCE ModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
    return module;
}

}  // namespace

void UnregisterCallbackWindowClass(HINSTANCE instance) { UnregisterClassW(kClassName, instance); }

CallbackWindow::CallbackWindow() : alive_(std::make_shared<bool>(true)) {
    HINSTANCE instance = ModuleInstance();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CallbackWindow::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CallbackWindow::~CallbackWindow() {
    *alive_ = false;
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void CallbackWindow::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(work));
    if (!notified_ && window_) {
        notified_ = PostMessageW(window_, kDrainMessage, 0, 0) != FALSE;
    }
}

void CallbackWindow::Drain() {
    std::shared_ptr<bool> alive = alive_;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (queue_.empty()) {
                notified_ = false;
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        if (!*alive) return;  // the owner was destroyed by the work it ran
    }
}

LRESULT CALLBACK CallbackWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDrainMessage) {
        auto* self = reinterpret_cast<CallbackWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            try {
                self->Drain();
            } catch (...) {
                // No exception leaves a window procedure.
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Network
}  // namespace Ombra
