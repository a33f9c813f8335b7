/*
 * Creates the message-only window at construction and destroys it at destruction; OnMessage passes
 * each WM_TIMER tick to OnTimer with the timer id from wParam, and SetTimer and KillTimer act on
 * that window from the checked thread.
 */
#include "utility/TimerUser.h"

namespace Ombra {
namespace Client {
namespace Utility {

CTimerUser::CTimerUser() { m_window.Create(this); }

CTimerUser::~CTimerUser() { m_window.Destroy(true); }

LRESULT CTimerUser::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Every message also goes on to the default procedure.
  handled = false;
  if (message == WM_TIMER) OnTimer(static_cast<UINT>(wParam));
  return 0;
}

bool CTimerUser::SetTimer(UINT timerId, UINT periodMs) {
  // When thread checks are on, the first timer call binds the checker to its caller's thread.
  OMBRA_ASSERT_THREAD(m_thread);
  HWND window = m_window.GetHandle();
  if (window == nullptr || !IsWindow(window)) return false;
  return ::SetTimer(window, timerId, periodMs, nullptr) != 0;
}

bool CTimerUser::KillTimer(UINT timerId) {
  OMBRA_ASSERT_THREAD(m_thread);
  HWND window = m_window.GetHandle();
  if (window == nullptr) return false;
  return ::KillTimer(window, timerId) != FALSE;
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
