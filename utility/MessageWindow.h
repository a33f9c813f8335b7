// CMessageWindow: a hidden message-only window whose messages go to a callback object, the
// one way work comes back to the thread that owns it. Created, used and destroyed on one
// thread, which runs a message loop. The owner calls Destroy before the callback dies; the
// destructor destroys a window that is still held (without pumping) as a safety net.
#pragma once

#include <windows.h>

#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Utility {

class IMessageWindowCallback {
 public:
  // handled is true on entry; left true, the result is the window's answer; set false, the
  // message goes on to the default window procedure.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

 protected:
  ~IMessageWindowCallback() = default;
};

class CMessageWindow {
 public:
  CMessageWindow();
  virtual ~CMessageWindow();

  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;

  // Creates the window on the calling thread with callback as its receiver. Null when this
  // object's window still lives or the window cannot be created.
  HWND Create(IMessageWindowCallback* callback);
  // Destroys the window; unless noPump, messages queued for it reach the callback first.
  void Destroy(bool noPump);
  HWND GetHandle() const { return m_window; }

 private:
  HWND m_window;
  WNDPROC m_previousProcedure;
  CThreadChecker m_thread;  // the window's thread, from Create to Destroy
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
