// CAsyncCallBackService: the module's deferred-callback service. Each requesting thread gets
// a message-only window of its own; requests are queued per thread and delivered one per
// window message, in request order, from that thread's message loop, so a callback never
// runs inside the call that requested it. Removing a handler drops its queued callbacks.
// One instance per module (Instance()); its windows live as long as their threads, and the
// module pins itself in the process once it has made a window, since window procedures
// must outlive every window.
#pragma once

#include "utility/UtilityModule.h"

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {

class CAsyncCallBackService {
 public:
  static CAsyncCallBackService& Instance();

  // Queues handler->OnAsyncCallBack(value, object) for the calling thread. False when the
  // handler is null or no window could be made or posted to.
  bool Request(Client::Utility::IAsyncCallBackEvent* handler, int value, void* object);
  // Drops every queued callback of handler on every thread. A callback already taken
  // from the queue on another thread may still run; on the requesting thread (the UI
  // thread, where every call comes from) none runs afterwards.
  void Remove(Client::Utility::IAsyncCallBackEvent* handler);

 private:
  struct Entry {
    Client::Utility::IAsyncCallBackEvent* handler;
    int value;
    void* object;
  };
  struct ThreadQueue {
    HWND window = nullptr;
    bool posted = false;  // one delivery message is in the thread's queue
    std::deque<Entry> entries;
  };

  CAsyncCallBackService() = default;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool EnsureWindow(ThreadQueue& queue);  // with m_lock held
  void DeliverOne();                      // on the window's thread

  std::mutex m_lock;
  std::map<DWORD, ThreadQueue> m_queues;  // by thread id; protected by m_lock
};

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
