// Inside UiFramework.dll only: the handle map, the per-thread state (message frames for
// Default(), temporary wrappers, the creation hook) and the shared window procedure.
#pragma once

#include <windows.h>

#include <unordered_map>
#include <vector>

#include "ui/framework/ImageList.h"
#include "ui/framework/Wnd.h"
#include "utility/ComPointer.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Framework {

// One message being handled by a bound window, innermost first through 'outer'.
struct MessageFrame {
  MSG message;
  LRESULT defaultResult;
  bool defaultCalled;
  MessageFrame* outer;
};

struct TempWindow {
  CWnd* window;
  int depth;  // dispatch depth when made; 0 = outside any message (kept until DeleteTempMap)
};
struct TempImageList {
  CImageList* list;
  int depth;
};

// What one thread of the framework keeps. Made on first use, freed when the thread ends.
struct ThreadState {
  MessageFrame* innermost = nullptr;
  int depth = 0;  // bound-window messages in progress on this thread
  std::unordered_multimap<HWND, TempWindow> tempWindows;
  std::unordered_map<HIMAGELIST, TempImageList> tempImageLists;
  // Creation hook: installed while at least one CreateEx or dialog creation runs.
  HHOOK hook = nullptr;
  int hookUsers = 0;
  CWnd* pending = nullptr;         // the object to bind to the next matching window
  LPCWSTR pendingClass = nullptr;  // NULL: any class (dialogs)
  HWND pendingParent = nullptr;
  bool oleInitialized = false;
  std::vector<CControlSite*> controlSites;  // sites of controls made on this thread
  // Calls into controls and events out of them in progress. A control torn down meanwhile
  // keeps its last reference here until no such call and no window message is on the stack,
  // so it is never freed under its own feet.
  int controlCalls = 0;
  std::vector<Ombra::Client::Utility::CComPointer<IUnknown>> deferredControls;
};

ThreadState& CurrentThreadState();
void FreeThreadState();  // the calling thread's, at thread end
void SetFrameworkInstance(HINSTANCE instance);

// The thread contract of every window object: its window is used, bound, unbound and
// destroyed only on the thread that owns the window (the thread's message state, captures and
// focus are per thread). Checked where thread checks are on (utility/ThreadChecker.h); a window
// that is gone, or none, passes.
#define OMBRA_ASSERT_WINDOW_THREAD(window) \
  OMBRA_ASSERT_THREAD(::Ombra::Framework::CWindowThread(window))

// Adapts a window to OMBRA_ASSERT_THREAD: current when the window is on the calling thread.
class CWindowThread {
 public:
  explicit CWindowThread(HWND window) : m_window(window) {}
  bool IsCurrent() const {
    const DWORD owner = m_window != nullptr ? GetWindowThreadProcessId(m_window, nullptr) : 0;
    return owner == 0 || owner == GetCurrentThreadId();
  }

 private:
  HWND m_window;
};

// Permanent map (process-wide, locked).
CWnd* LookupPermanent(HWND window);
bool InsertPermanent(HWND window, CWnd* object);  // false when the handle has an object
void RemovePermanent(HWND window, CWnd* object);  // only when mapped to that object

// Frees temporaries made inside messages (depth > 0), or all of them.
void DeleteTemporaries(bool all);

// Image lists made or attached by a CImageList (lookups for FromHandle).
CImageList* LookupImageList(HIMAGELIST list);
void InsertImageList(HIMAGELIST list, CImageList* object);
void RemoveImageList(HIMAGELIST list, CImageList* object);

// Binds object to a new or existing window: map, PreSubclassWindow, our window procedure.
// False when the handle has an object already.
bool BindWindow(CWnd* object, HWND window);
// Unbinds: the old procedure back when ours is still the window's, map entry removed.
void UnbindWindow(CWnd* object);
LRESULT CALLBACK FrameworkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message frame of window, innermost, or NULL.
MessageFrame* FindFrame(HWND window);

// Arms the creation hook for one window creation; disarms on destruction.
class CreationHook {
 public:
  CreationHook(CWnd* object, LPCWSTR className, HWND parent);
  ~CreationHook();
  CreationHook(const CreationHook&) = delete;
  CreationHook& operator=(const CreationHook&) = delete;

 private:
  ThreadState& m_state;
  CWnd* m_savedPending;
  LPCWSTR m_savedClass;
  HWND m_savedParent;
};

// Control sites of the ActiveX container: torn down before their container goes.
void DestroyControlSite(CWnd* control);
void DestroyControlSitesOf(HWND container);
// Releases the controls kept by teardown once nothing of theirs can be on the stack.
void ReleaseDeferredControls();
// Tells a hosted control its new place (container client coordinates) before its window moves.
void MoveControlSite(CWnd* control, const RECT& rect);

}  // namespace Framework
}  // namespace Ombra

// The framework's access to CWnd's private binding state.
struct CWndAccess {
  static WNDPROC& SuperProc(CWnd* window) { return window->m_superProc; }
  static CControlSite*& Site(CWnd* window) { return window->m_controlSite; }
};
