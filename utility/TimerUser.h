// CTimerUser: base class that owns a message-only window and turns its window timers into
// OnTimer calls. Construct, use and destroy it on one thread that runs a message loop; timer
// ids are per object. Destruction drops pending timer messages.
#pragma once

#include <windows.h>

#include "utility/MessageWindow.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Utility {

class CTimerUser : public IMessageWindowCallback {
 public:
  CTimerUser();
  virtual ~CTimerUser();

  CTimerUser(const CTimerUser&) = delete;
  CTimerUser& operator=(const CTimerUser&) = delete;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // Called on the owning thread for each tick of a timer started with SetTimer.
  virtual void OnTimer(UINT timerId) = 0;

  // Starts or restarts the timer id (period in ms). False when there is no window or the
  // platform refuses the timer.
  bool SetTimer(UINT timerId, UINT periodMs);
  // Stops the timer id; false when it was not running.
  bool KillTimer(UINT timerId);
  // The timer window, for the platform's timer and message functions.
  HWND GetHandle() const { return m_window.GetHandle(); }

 protected:
  CMessageWindow m_window;

 private:
  CThreadChecker m_thread;  // the timers' thread
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
