/*
 * Defers callbacks to the requesting thread's own message loop. Request finds or makes that
 * thread's queue and message-only window under m_lock, posts one delivery message if none is
 * pending, and appends the entry. Each delivery message runs DeliverOne, which pops one entry and
 * posts again while entries remain. The posted flag keeps at most one delivery message per thread
 * in flight, and Remove erases a handler's entries from every thread's queue.
 */
#include "hostmodules/utility/AsyncCallBackService.h"

namespace Ombra {
namespace HostModules {
namespace UtilityModule {
namespace {

constexpr wchar_t kWindowClassName[] = L"OmbraUtilityAsyncCallBack";
constexpr UINT kDeliverMessage = WM_APP + 1;

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

bool RegisterWindowClass(HMODULE module, WNDPROC procedure) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kWindowClassName;
  // An already registered class counts as success, so every thread after the first reuses it.
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

CAsyncCallBackService& CAsyncCallBackService::Instance() {
  static CAsyncCallBackService service;
  return service;
}

bool CAsyncCallBackService::EnsureWindow(ThreadQueue& queue) {
  // A thread id can be reused after its thread (and so its window) is gone.
  if (queue.window != nullptr && IsWindow(queue.window) &&
      GetWindowThreadProcessId(queue.window, nullptr) == GetCurrentThreadId())
    return true;
  // A stale window's queue starts over: its pending message and its entries belonged to the thread
  // that is gone.
  queue.window = nullptr;
  queue.posted = false;
  queue.entries.clear();

  HMODULE module = ThisModule();
  if (module == nullptr || !RegisterWindowClass(module, &CAsyncCallBackService::WindowProc))
    return false;
  // HWND_MESSAGE makes a message-only window: it is never shown and only receives the posted
  // messages.
  queue.window = CreateWindowExW(0, kWindowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 module, nullptr);
  if (queue.window == nullptr) return false;
  // The window's procedure is in this module: keep the module for the rest of the process.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &pinned);
  return true;
}

bool CAsyncCallBackService::Request(Client::Utility::IAsyncCallBackEvent* handler, int value,
                                    void* object) {
  if (handler == nullptr) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  ThreadQueue& queue = m_queues[GetCurrentThreadId()];
  if (!EnsureWindow(queue)) return false;
  if (!queue.posted) {
    // On a failed post the entry is not queued, so no entry ever waits without a message to
    // deliver it.
    if (!PostMessageW(queue.window, kDeliverMessage, 0, 0)) return false;
    queue.posted = true;
  }
  queue.entries.push_back(Entry{handler, value, object});
  return true;
}

void CAsyncCallBackService::Remove(Client::Utility::IAsyncCallBackEvent* handler) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto& thread : m_queues) {
    auto& entries = thread.second.entries;
    for (auto it = entries.begin(); it != entries.end();)
      it = (it->handler == handler) ? entries.erase(it) : it + 1;
  }
}

void CAsyncCallBackService::DeliverOne() {
  Entry entry = {};
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_queues.find(GetCurrentThreadId());
    if (found == m_queues.end()) return;
    ThreadQueue& queue = found->second;
    // Cleared first: the message that set it is the one being handled, so a later Request must
    // post again.
    queue.posted = false;
    if (queue.entries.empty()) return;
    entry = queue.entries.front();
    queue.entries.pop_front();
    // Post the next delivery before running this one, so a nested message loop inside the
    // callback keeps the order going.
    if (!queue.entries.empty())
      queue.posted = PostMessageW(queue.window, kDeliverMessage, 0, 0) != FALSE;
  }
  // The entry was copied out and the lock released, so the callback may call Request or Remove
  // without deadlocking on m_lock.
  try {
    entry.handler->OnAsyncCallBack(entry.value, entry.object);
  } catch (...) {
    // A handler's exception must not cross the window procedure.
  }
}

LRESULT CALLBACK CAsyncCallBackService::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  if (message == kDeliverMessage) {
    Instance().DeliverOne();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
