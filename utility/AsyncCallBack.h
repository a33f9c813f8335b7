// CAsyncCallBack: the deferred-callback service of the Utility module, through which owners
// delete objects that may still be on the call stack (a closed room, a released
// connection). The binding to the module is shared by every instance of this module and is
// made once, by the first instance built while Utility.dll is in the process; it is never
// released. Each instance unregisters its handler on destruction, so no pending callback
// reaches a destroyed owner. UI thread only.
#pragma once

#include "utility/ThreadChecker.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Utility {

class CAsyncCallBack {
 public:
  // Binds the service if it is not bound yet and Utility.dll is already loaded.
  CAsyncCallBack();
  ~CAsyncCallBack();

  CAsyncCallBack(const CAsyncCallBack&) = delete;
  CAsyncCallBack& operator=(const CAsyncCallBack&) = delete;

  // The owner's own IAsyncCallBackEvent, set right after construction.
  void SetEventHandler(IAsyncCallBackEvent* handler) { m_handler = handler; }
  IAsyncCallBackEvent* GetEventHandler() const { return m_handler; }

  // Asks the module to call the handler's OnAsyncCallBack(0, object) later on this thread.
  // False (and the object is never handed back) when the service is not bound, no handler
  // is set or the module refuses.
  bool RequestAsyncCallBack(void* object);

  static bool IsServiceBound();

 private:
  IAsyncCallBackEvent* m_handler;
  CThreadChecker m_thread;  // callbacks come back on the requesting thread
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
