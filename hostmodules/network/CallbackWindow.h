// CCallbackWindow: carries work from worker threads back to the thread that created it.
// Owner: one module object (connection, channel, downloader); made and destroyed on the
// owner's thread, which must pump messages. Post may be called from any thread until the
// owner has joined its workers. Destroying it drops queued work, also from inside a callback.
// Work runs in order, kBatch pieces at a time, counted with the owner's socket deliveries
// (CountCallback) over as many messages as they came in. After each batch the owner thread's
// queue is looked at (at most every 2 ms): when other messages wait, the rest follows in later
// messages, so a flood from one worker never holds the owner thread; when nothing waits, the
// work goes on in the same message, but never for longer than kMessageSliceMs: the owner's
// own loop (idle work, its waits, a quit check) turns between messages, not inside one.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Ombra {
namespace Network {

// Unregisters the window class; the DLL calls it when it is freed, so that a later load at
// another address registers the class again with its own window procedure.
void UnregisterCallbackWindowClass(HINSTANCE instance);

// The time one window message has spent on work; made when the message comes in.
class CMessageSlice {
 public:
  CMessageSlice();
  // True once the message has run for kMessageSliceMs or more.
  bool Spent() const;

 private:
  LONGLONG m_end;  // performance counter ticks
};

class CCallbackWindow {
 public:
  static constexpr size_t kBatch = 16;
  // ms of work one window message may run before the rest is posted behind it, whether or
  // not other messages wait: short against what a user notices, long against the cost of
  // one more message.
  static constexpr DWORD kMessageSliceMs = 4;

  CCallbackWindow();
  ~CCallbackWindow();
  CCallbackWindow(const CCallbackWindow&) = delete;
  CCallbackWindow& operator=(const CCallbackWindow&) = delete;

  bool IsValid() const { return m_window != nullptr; }
  // Queues work for the owner thread; any thread.
  void Post(std::function<void()> work);

  // Socket notifications (WSAAsyncSelect) come to this window as kSocketMessage and go to
  // the handler, on the owner thread. The handler may destroy the owner.
  static constexpr UINT kSocketMessage = WM_APP + 0x32;
  HWND Handle() const { return m_window; }
  void SetSocketHandler(std::function<void(WPARAM, LPARAM)> handler) {
    m_socketHandler = std::move(handler);
  }
  // Owner thread: the handler is called again with these values, after the thread's
  // waiting input and timers when there are any, else after what is posted already.
  void RepeatSocketMessage(WPARAM wParam, LPARAM lParam);
  // Owner thread: one callback ran outside the queue (a frame the owner's socket work
  // delivered); it counts toward the batch as drained work does.
  void CountCallback() { ++m_doneSinceLook; }
  // Owner thread: kBatch callbacks ran since the thread's queue was last looked at.
  bool BatchDone() const { return m_doneSinceLook >= kBatch; }
  // Owner thread, after a batch of socket work: when the message's slice is spent or the
  // thread has other messages waiting, repeats as RepeatSocketMessage does and returns true;
  // false when neither, and the caller goes on at once (a repeat would come straight back).
  bool YieldSocketMessage(WPARAM wParam, LPARAM lParam, const CMessageSlice& slice);
  // Owner thread, after the socket was closed: its notices still queued and a repeat go,
  // so none can reach a later socket that got the same handle value.
  void DropSocketMessages();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Drain();
  // Asks for the next drain; protected by m_lock.
  void NotifyLocked();
  void Repeat(WPARAM wParam, LPARAM lParam, bool inputOrTimerWaits);
  // The kinds of messages (QS_ bits) waiting for the owner thread; 0 without asking when it
  // asked less than a few milliseconds ago.
  DWORD WaitingMessages();

  HWND m_window = nullptr;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_queue;  // Protected by m_lock.
  bool m_notified = false;                    // Protected by m_lock: a drain message is pending.
  std::shared_ptr<bool> m_alive;              // Cleared by the destructor; read by Drain.
  std::function<void(WPARAM, LPARAM)> m_socketHandler;  // owner thread only
  WPARAM m_repeatWParam = 0;                            // owner thread only: the values of a repeat
  LPARAM m_repeatLParam = 0;                            // that waits for its timer
  DWORD m_lastLook = GetTickCount() - 1000;             // owner thread: tick of the last look
  // Owner thread: callbacks run since the last look, over as many messages as they came in.
  // A peer that answers each callback at once keeps a fresh message posted (a drain, a socket
  // notice), and posted messages alone would never let the thread's timers and input in.
  size_t m_doneSinceLook = 0;
};

}  // namespace Network
}  // namespace Ombra
