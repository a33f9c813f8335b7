#include "utility/MessageWindow.h"

#include <map>

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// Window handle -> callback, per module. Touched only on the threads that own the windows
// (in practice one UI thread); not locked.
std::map<HWND, IMessageWindowCallback*>& Registry() {
  static std::map<HWND, IMessageWindowCallback*> registry;
  return registry;
}

LRESULT CALLBACK SharedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto entry = Registry().find(window);
  if (entry != Registry().end() && entry->second != nullptr) {
    bool handled = true;
    try {
      // The callback may destroy the window or its own owner: touch neither afterwards.
      const LRESULT result = entry->second->OnMessage(message, wParam, lParam, handled);
      if (handled) return result;
    } catch (...) {
      // No exception may leave a window procedure.
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

CMessageWindow::CMessageWindow() : m_window(nullptr), m_previousProcedure(nullptr) {}

CMessageWindow::~CMessageWindow() {
  if (m_window != nullptr) Destroy(true);
}

HWND CMessageWindow::Create(IMessageWindowCallback* callback) {
  if (m_window != nullptr) {
    if (IsWindow(m_window)) return nullptr;
    // The old window was destroyed behind our back; its entry must not outlive it.
    Registry().erase(m_window);
    m_window = nullptr;
  }
  // A window belongs to the thread that creates it; so does this object until Destroy.
  m_thread.Detach();
  OMBRA_ASSERT_THREAD(m_thread);
  HWND window =
      CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window == nullptr || !IsWindow(window)) return nullptr;
  const LONG_PTR previous =
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProcedure));
  if (previous == 0) {
    DestroyWindow(window);
    m_window = nullptr;
    return nullptr;
  }
  m_window = window;
  m_previousProcedure = reinterpret_cast<WNDPROC>(previous);
  // A handle value may be reused after an earlier window was destroyed; the new callback
  // takes its place.
  Registry()[window] = callback;
  return window;
}

void CMessageWindow::Destroy(bool noPump) {
  // Taken out of the object first: a callback reached while pumping may create a new window.
  HWND window = m_window;
  WNDPROC previousProcedure = m_previousProcedure;
  m_window = nullptr;
  m_previousProcedure = nullptr;
  if (window == nullptr) return;
  OMBRA_ASSERT_THREAD(m_thread);
  if (!IsWindow(window)) {
    // Destroyed behind our back: still forget the callback, so that no later window with the
    // same handle value reaches it.
    Registry().erase(window);
    return;
  }
  if (!noPump) {
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure));
  Registry().erase(window);
  DestroyWindow(window);
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
