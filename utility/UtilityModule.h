// The hall's Utility module ("Utility.dll" in the program folder) as this system sees it:
// a log object, a sensitive-word filter and the deferred-callback service, reached through
// four exports looked up by name. The module owns every object it hands out; callers never
// release them. All calls come from the host's UI thread, and deferred callbacks are
// delivered on the thread that requested them, after the requesting call has returned.
//
// Binary contract (the same for every compiler that builds a module or a host):
// - the exports are extern "C", __cdecl, undecorated (named in the module's .def file);
// - the interfaces are abstract classes of pure virtual functions in the slot order below,
//   called with the compiler's default member convention (thiscall on 32-bit x86), with no
//   virtual destructor.
#pragma once

#include <cstddef>

namespace Ombra {
namespace Client {
namespace Utility {

// File name of the module, looked up in the program folder.
constexpr wchar_t kUtilityModuleName[] = L"Utility.dll";

// Export names, for GetProcAddress.
constexpr char kGetLogObjectExport[] = "GetLogObject";
constexpr char kGetSensitiveWordsFilterExport[] = "GetSensitiveWordsFilter";
constexpr char kRequestAsyncCallBackExport[] = "RequestAsyncCallBack";
constexpr char kRemoveAsyncCallBackEventHandlerExport[] = "RemoveAsyncCallBackEventHandler";

// A log line holds at most this many characters, not counting the terminating 0.
constexpr std::size_t kMaxLogLineLength = 10239;

// The module's log. Owned by the module, never released by callers.
class ILogObject {
 public:
  // Slot 0. Takes one zero-terminated line (a trailing newline is allowed and not doubled);
  // at most kMaxLogLineLength characters are kept. Returns nonzero when the line was
  // written; callers may ignore the result.
  virtual int Log(const wchar_t* line) = 0;

 protected:
  ~ILogObject() = default;
};

// Replaces listed words in a text in place. Owned by the module, never released by callers.
class ISensitiveWordsFilter {
 public:
  // Slot 0. Loads (replaces) the word list from the file at `path`. Returns false when the
  // file cannot be read or parsed; the previous list is then kept.
  virtual bool LoadWordList(const wchar_t* path) = 0;
  // Slot 1. Masks every listed word in the zero-terminated, writable `text`; the text never
  // grows. Returns true when anything was replaced. A null text is left alone (false).
  virtual bool Filter(wchar_t* text) = 0;

 protected:
  ~ISensitiveWordsFilter() = default;
};

// Receives deferred callbacks. Implemented by the owners that request them (the room manager,
// the logic-server pool); they delete `object` there.
class IAsyncCallBackEvent {
 public:
  // Slot 0. `value` is the int given with the request; `object` the pointer given with it.
  virtual void OnAsyncCallBack(int value, void* object) = 0;

 protected:
  ~IAsyncCallBackEvent() = default;
};

extern "C" {
// Returns the module's log object, or null when logging is unavailable.
typedef ILogObject*(__cdecl* GetLogObjectFunction)();
// Returns the module's word filter, or null when filtering is unavailable.
typedef ISensitiveWordsFilter*(__cdecl* GetSensitiveWordsFilterFunction)();
// Queues handler->OnAsyncCallBack(value, object) for the calling thread. The callback runs
// after this call has returned, from that thread's message loop, in the order of the
// requests. Returns nonzero when queued, 0 when refused (null handler, or no message
// window could be made for the thread).
typedef int(__cdecl* RequestAsyncCallBackFunction)(IAsyncCallBackEvent* handler, int value,
                                                   void* object);
// Drops every queued callback of `handler`; none reaches it afterwards, also not one whose
// delivery is in progress for another handler.
typedef void(__cdecl* RemoveAsyncCallBackEventHandlerFunction)(IAsyncCallBackEvent* handler);
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
