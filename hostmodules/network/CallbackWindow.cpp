#include "hostmodules/network/CallbackWindow.h"

namespace Ombra {
namespace Network {
namespace {

const wchar_t kClassName[] = L"OmbraNetworkCallbackWindow";
const UINT kDrainMessage = WM_APP + 0x31;
// Continues a drain after the thread's waiting input and timers, which a posted message would
// otherwise always overtake.
const UINT_PTR kContinueTimer = 0x4F4D;
const UINT_PTR kSocketRepeatTimer = 0x4F4E;

// How often a stream of work asks whether the thread has other messages waiting: asking is a
// call to the system that costs as much as a short callback, and a message that waits this
// long more is not noticed by anyone.
constexpr DWORD kLookIntervalMs = 2;

bool InputOrTimerAmong(DWORD waiting) { return (waiting & (QS_INPUT | QS_TIMER | QS_PAINT)) != 0; }

HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module;
}

LONGLONG PerformanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

LONGLONG SliceTicks() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart * CCallbackWindow::kMessageSliceMs / 1000;
}

}  // namespace

CMessageSlice::CMessageSlice() {
  static const LONGLONG ticks = SliceTicks();
  m_end = PerformanceCounter() + ticks;
}

bool CMessageSlice::Spent() const { return PerformanceCounter() >= m_end; }

void UnregisterCallbackWindowClass(HINSTANCE instance) { UnregisterClassW(kClassName, instance); }

CCallbackWindow::CCallbackWindow() : m_alive(std::make_shared<bool>(true)) {
  HINSTANCE instance = ModuleInstance();
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &CCallbackWindow::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // fails harmlessly when already registered
  m_window =
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (m_window) SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CCallbackWindow::~CCallbackWindow() {
  *m_alive = false;
  if (m_window) {
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
  }
}

void CCallbackWindow::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.push_back(std::move(work));
  if (!m_notified) NotifyLocked();
}

void CCallbackWindow::NotifyLocked() {
  m_notified = m_window && PostMessageW(m_window, kDrainMessage, 0, 0) != FALSE;
}

DWORD CCallbackWindow::WaitingMessages() {
  const DWORD now = GetTickCount();
  if (now - m_lastLook < kLookIntervalMs) return 0;
  m_lastLook = now;
  return HIWORD(GetQueueStatus(QS_ALLINPUT));
}

void CCallbackWindow::Drain() {
  std::shared_ptr<bool> alive = m_alive;
  const CMessageSlice slice;
  for (bool first = true;; first = false) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_queue.empty()) {
        m_notified = false;
        return;
      }
      const bool spent = !first && slice.Spent();
      if (BatchDone() || spent) {
        // The rest waits its turn behind what else the thread has to do; when nothing
        // else waits, it goes on at once (a drain message would come straight back) until
        // the message's slice is spent.
        m_doneSinceLook = 0;
        const DWORD waiting = spent ? HIWORD(GetQueueStatus(QS_ALLINPUT)) : WaitingMessages();
        if (spent || waiting != 0) {
          if (InputOrTimerAmong(waiting) &&
              SetTimer(m_window, kContinueTimer, USER_TIMER_MINIMUM, nullptr) != 0) {
            return;
          }
          NotifyLocked();
          return;
        }
      }
      work = std::move(m_queue.front());
      m_queue.pop_front();
    }
    ++m_doneSinceLook;
    work();
    work = nullptr;       // what the work held goes before the next piece runs
    if (!*alive) return;  // the owner was destroyed by the work it ran
  }
}

void CCallbackWindow::RepeatSocketMessage(WPARAM wParam, LPARAM lParam) {
  Repeat(wParam, lParam, InputOrTimerAmong(HIWORD(GetQueueStatus(QS_ALLINPUT))));
}

bool CCallbackWindow::YieldSocketMessage(WPARAM wParam, LPARAM lParam, const CMessageSlice& slice) {
  m_doneSinceLook = 0;
  if (slice.Spent()) {
    RepeatSocketMessage(wParam, lParam);
    return true;
  }
  const DWORD waiting = WaitingMessages();
  if (waiting == 0) return false;
  Repeat(wParam, lParam, InputOrTimerAmong(waiting));
  return true;
}

void CCallbackWindow::Repeat(WPARAM wParam, LPARAM lParam, bool inputOrTimerWaits) {
  if (!m_window) return;
  if (inputOrTimerWaits &&
      SetTimer(m_window, kSocketRepeatTimer, USER_TIMER_MINIMUM, nullptr) != 0) {
    m_repeatWParam = wParam;
    m_repeatLParam = lParam;
    return;
  }
  PostMessageW(m_window, kSocketMessage, wParam, lParam);
}

void CCallbackWindow::DropSocketMessages() {
  if (!m_window) return;
  KillTimer(m_window, kSocketRepeatTimer);
  MSG message;
  while (PeekMessageW(&message, m_window, kSocketMessage, kSocketMessage, PM_REMOVE)) {
  }
}

LRESULT CALLBACK CCallbackWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == kSocketMessage || (message == WM_TIMER && wParam == kSocketRepeatTimer)) {
    auto* self = reinterpret_cast<CCallbackWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER) {
      KillTimer(window, kSocketRepeatTimer);
      if (self) wParam = self->m_repeatWParam, lParam = self->m_repeatLParam;
    }
    if (self && self->m_socketHandler) {
      // A copy: the handler may destroy the window's owner, and this object with it.
      const std::function<void(WPARAM, LPARAM)> handler = self->m_socketHandler;
      try {
        handler(wParam, lParam);
      } catch (...) {
        // No exception leaves a window procedure.
      }
    }
    return 0;
  }
  if (message == WM_TIMER && wParam == kContinueTimer) KillTimer(window, kContinueTimer);
  if (message == kDrainMessage || (message == WM_TIMER && wParam == kContinueTimer)) {
    auto* self = reinterpret_cast<CCallbackWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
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
