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
std::unordered_map<HWND, CWnd*>* g_windows = nullptr;            // Protected by g_mapLock.
std::unordered_map<HIMAGELIST, CImageList*>* g_lists = nullptr;  // Protected by g_mapLock.

struct ExclusiveLock {
  ExclusiveLock() { AcquireSRWLockExclusive(&g_mapLock); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&g_mapLock); }
};

template <typename Map>
typename Map::mapped_type Lookup(const Map& map, typename Map::key_type key) {
  if (key == nullptr) return nullptr;
  AcquireSRWLockShared(&g_mapLock);
  typename Map::mapped_type object = nullptr;
  auto found = map.find(key);
  if (found != map.end()) object = found->second;
  ReleaseSRWLockShared(&g_mapLock);
  return object;
}

// Removes the entry only when it still names that object.
template <typename Map>
void RemoveEntry(Map& map, typename Map::key_type key, typename Map::mapped_type object) {
  ExclusiveLock lock;
  auto found = map.find(key);
  if (found != map.end() && found->second == object) map.erase(found);
}

// Takes the temporaries made inside messages (or all) out of a map.
template <typename Map, typename Object>
std::vector<Object*> TakeTemporaries(Map& map, Object* Map::mapped_type::*field, bool all) {
  std::vector<Object*> taken;
  for (auto it = map.begin(); it != map.end();) {
    if (all || it->second.depth > 0) {
      taken.push_back(it->second.*field);
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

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

CWnd* LookupPermanent(HWND window) { return Lookup(*g_windows, window); }

bool InsertPermanent(HWND window, CWnd* object) {
  ExclusiveLock lock;
  return g_windows->emplace(window, object).second;
}

void RemovePermanent(HWND window, CWnd* object) { RemoveEntry(*g_windows, window, object); }

CImageList* LookupImageList(HIMAGELIST list) { return Lookup(*g_lists, list); }

void InsertImageList(HIMAGELIST list, CImageList* object) {
  ExclusiveLock lock;
  (*g_lists)[list] = object;
}

void RemoveImageList(HIMAGELIST list, CImageList* object) { RemoveEntry(*g_lists, list, object); }

void DeleteTemporaries(bool all) {
  ThreadState& state = CurrentThreadState();
  // Collected first: a destructor must not see the maps half changed.
  std::vector<CWnd*> windows = TakeTemporaries(state.tempWindows, &TempWindow::window, all);
  std::vector<CImageList*> lists = TakeTemporaries(state.tempImageLists, &TempImageList::list, all);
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
  for (MessageFrame* frame = CurrentThreadState().innermost; frame != nullptr;
       frame = frame->outer) {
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
