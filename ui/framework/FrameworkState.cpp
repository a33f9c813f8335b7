// UiFramework.dll's process and thread state: the module handle, the handle maps, the
// per-thread frames and temporaries, and the CBT hook that binds windows at creation.
#include <string>
#include <vector>

#include "ui/framework/FrameworkInternal.h"

namespace Ombra {
namespace Framework {
namespace {

HINSTANCE g_instance = nullptr;
DWORD g_tlsIndex = TLS_OUT_OF_INDEXES;

// Window objects of the whole process: a host's parent and a Skinwork child meet here.
SRWLOCK g_mapLock = SRWLOCK_INIT;
std::unordered_map<HWND, CWnd*>* g_windows = nullptr;       // Protected by g_mapLock.
std::unordered_map<HIMAGELIST, CImageList*>* g_lists = nullptr;  // Protected by g_mapLock.

struct ExclusiveLock {
  ExclusiveLock() { AcquireSRWLockExclusive(&g_mapLock); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&g_mapLock); }
};

// Windows that the system makes on its own while a window is created (input-method
// windows) must not take the pending object.
bool IsSystemHelperWindow(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpiW(name, L"IME") == 0 || lstrcmpiW(name, L"MSCTFIME UI") == 0;
}

bool ClassMatches(HWND window, LPCWSTR expected) {
  if (expected == nullptr) return true;
  if (IS_INTRESOURCE(expected)) {
    return GetClassLongPtrW(window, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(expected);
  }
  wchar_t name[256] = {};
  if (GetClassNameW(window, name, 256) == 0) return false;
  return lstrcmpiW(name, expected) == 0;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  ThreadState& state = CurrentThreadState();
  if (code == HCBT_CREATEWND && state.pending != nullptr) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const CBT_CREATEWNDW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (!IsSystemHelperWindow(window) && create->lpcs->hwndParent == state.pendingParent &&
        ClassMatches(window, state.pendingClass)) {
      CWnd* object = state.pending;
      state.pending = nullptr;
      // Binding before WM_NCCREATE: the object sees the window's whole creation. A failure
      // here (no memory) leaves it to CreateEx to bind late.
      try {
        BindWindow(object, window);
      } catch (...) {
      }
    }
  }
  return CallNextHookEx(state.hook, code, wParam, lParam);
}

}  // namespace

void SetFrameworkInstance(HINSTANCE instance) { g_instance = instance; }

ThreadState& CurrentThreadState() {
  auto* state = static_cast<ThreadState*>(TlsGetValue(g_tlsIndex));
  if (state == nullptr) {
    state = new ThreadState;
    TlsSetValue(g_tlsIndex, state);
  }
  return *state;
}

void FreeThreadState() {
  auto* state = static_cast<ThreadState*>(TlsGetValue(g_tlsIndex));
  if (state == nullptr) return;
  DeleteTemporaries(true);
  TlsSetValue(g_tlsIndex, nullptr);
  if (state->hook != nullptr) UnhookWindowsHookEx(state->hook);
  // OLE is left initialised: no COM call may run under the loader lock, and the thread is
  // ending anyway.
  delete state;
}

CWnd* LookupPermanent(HWND window) {
  if (window == nullptr) return nullptr;
  AcquireSRWLockShared(&g_mapLock);
  CWnd* object = nullptr;
  auto found = g_windows->find(window);
  if (found != g_windows->end()) object = found->second;
  ReleaseSRWLockShared(&g_mapLock);
  return object;
}

bool InsertPermanent(HWND window, CWnd* object) {
  ExclusiveLock lock;
  return g_windows->emplace(window, object).second;
}

void RemovePermanent(HWND window, CWnd* object) {
  ExclusiveLock lock;
  auto found = g_windows->find(window);
  if (found != g_windows->end() && found->second == object) g_windows->erase(found);
}

CImageList* LookupImageList(HIMAGELIST list) {
  if (list == nullptr) return nullptr;
  AcquireSRWLockShared(&g_mapLock);
  CImageList* object = nullptr;
  auto found = g_lists->find(list);
  if (found != g_lists->end()) object = found->second;
  ReleaseSRWLockShared(&g_mapLock);
  return object;
}

void InsertImageList(HIMAGELIST list, CImageList* object) {
  ExclusiveLock lock;
  (*g_lists)[list] = object;
}

void RemoveImageList(HIMAGELIST list, CImageList* object) {
  ExclusiveLock lock;
  auto found = g_lists->find(list);
  if (found != g_lists->end() && found->second == object) g_lists->erase(found);
}

void DeleteTemporaries(bool all) {
  ThreadState& state = CurrentThreadState();
  // Collected first: a destructor must not see the maps half changed.
  std::vector<CWnd*> windows;
  for (auto it = state.tempWindows.begin(); it != state.tempWindows.end();) {
    if (all || it->second.depth > 0) {
      windows.push_back(it->second.window);
      it = state.tempWindows.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<CImageList*> lists;
  for (auto it = state.tempImageLists.begin(); it != state.tempImageLists.end();) {
    if (all || it->second.depth > 0) {
      lists.push_back(it->second.list);
      it = state.tempImageLists.erase(it);
    } else {
      ++it;
    }
  }
  for (CWnd* window : windows) {
    window->m_hWnd = nullptr;  // a wrapper never destroys the window it names
    delete window;
  }
  for (CImageList* list : lists) {
    list->m_hImageList = nullptr;  // nor frees the list
    delete list;
  }
}

MessageFrame* FindFrame(HWND window) {
  for (MessageFrame* frame = CurrentThreadState().innermost; frame != nullptr; frame = frame->outer) {
    if (frame->message.hwnd == window) return frame;
  }
  return nullptr;
}

CreationHook::CreationHook(CWnd* object, LPCWSTR className, HWND parent)
    : m_state(CurrentThreadState()),
      m_savedPending(m_state.pending),
      m_savedClass(m_state.pendingClass),
      m_savedParent(m_state.pendingParent) {
  if (m_state.hookUsers++ == 0) {
    m_state.hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  }
  m_state.pending = object;
  m_state.pendingClass = className;
  m_state.pendingParent = parent;
}

CreationHook::~CreationHook() {
  m_state.pending = m_savedPending;
  m_state.pendingClass = m_savedClass;
  m_state.pendingParent = m_savedParent;
  if (--m_state.hookUsers == 0 && m_state.hook != nullptr) {
    UnhookWindowsHookEx(m_state.hook);
    m_state.hook = nullptr;
  }
}

}  // namespace Framework
}  // namespace Ombra

HINSTANCE FrameworkInstance() { return Ombra::Framework::g_instance; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  using namespace Ombra::Framework;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_instance = instance;
      g_tlsIndex = TlsAlloc();
      if (g_tlsIndex == TLS_OUT_OF_INDEXES) return FALSE;
      g_windows = new std::unordered_map<HWND, CWnd*>;
      g_lists = new std::unordered_map<HIMAGELIST, CImageList*>;
      break;
    case DLL_THREAD_DETACH:
      FreeThreadState();
      break;
    case DLL_PROCESS_DETACH:
      // At process end (reserved set) other threads are gone mid-way: leave the rest.
      if (reserved == nullptr) {
        FreeThreadState();
        TlsFree(g_tlsIndex);
      }
      break;
    default:
      break;
  }
  return TRUE;
}
