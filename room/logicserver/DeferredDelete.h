// TDeferredDelete<T>: deletes objects of one type once the call that retired them has
// returned (a room that closed itself, a connection that reported its own failure), through
// the Utility module's deferred-callback service. It owns every object handed to it until
// then; the pointer that travels through the service only names the object and is never
// cast back. Objects whose callback has not come when the holder goes are left to the end of
// the process, as the owners leave their live ones: the holder goes at unload, when the
// modules those objects call may be gone. Member of its owner, which forwards its
// OnAsyncCallBack here. UI thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "utility/AsyncCallBack.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Lobby {

template <class T>
class TDeferredDelete {
 public:
  // handler is the owner, whose OnAsyncCallBack calls OnCallBack.
  explicit TDeferredDelete(Utility::IAsyncCallBackEvent* handler) {
    m_service.SetEventHandler(handler);
  }
  ~TDeferredDelete() {
    for (std::unique_ptr<T>& object : m_pending) object.release();
  }
  TDeferredDelete(const TDeferredDelete&) = delete;
  TDeferredDelete& operator=(const TDeferredDelete&) = delete;

  // Takes the object over and asks for the callback that deletes it.
  void Delete(std::unique_ptr<T> object) {
    if (!object) return;
    void* name = object.get();
    m_pending.push_back(std::move(object));
    m_service.RequestAsyncCallBack(name);
  }

  // The callback for name: deletes the object of that name, if this holder has it.
  void OnCallBack(const void* name) {
    auto found =
        std::find_if(m_pending.begin(), m_pending.end(),
                     [name](const std::unique_ptr<T>& held) { return held.get() == name; });
    if (found == m_pending.end()) return;
    std::unique_ptr<T> object = std::move(*found);
    m_pending.erase(found);
  }

 private:
  Utility::CAsyncCallBack m_service;
  std::vector<std::unique_ptr<T>> m_pending;
};

}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
