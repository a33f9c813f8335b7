// IOThread: owns the message-only window to which every socket's notifications are
// posted (message WM_USER + 1 + slot, slot = socket id). A socket is armed once, when its
// work thread registers it, and stays armed until it is closed: FD_READ is not posted
// again until the work thread has read, so a socket's events gather in its slot and its
// record sits in the work queue at most once. Created and deleted by ThreadsManager; the
// window lives on this thread from Entry to its end.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>

#include "netruntime/BaseThread.h"
#include "netruntime/CommandEvent.h"
#include "netruntime/Mutex.h"
#include "utility/ThreadChecker.h"

class IOThread : public BaseThread {
 public:
  IOThread(unsigned slotCount, unsigned workThreads);
  ~IOThread();

  // Starts the thread and waits until its window exists: false when either failed.
  bool StartAndWaitReady();
  // Ends the message loop and waits for the thread.
  void Stop();
  void Entry() override;

  // On a work thread, at registration: points the slot at the socket and asks for its
  // notifications.
  // false when the platform refused (the socket stays disarmed).
  bool Arm(int slot, int socketId, SOCKET socket);
  // On a work thread: no more notifications for socket (before it is closed).
  void Disarm(int slot, SOCKET socket);
  // On the slot's work thread, while it reads a flood: the platform's notices stop until
  // Arm is called again; notices already posted still reach the work thread. false when
  // the socket is not armed on the slot.
  bool Mute(int slot, SOCKET socket);
  // On a work thread: the events gathered for the slot since it last asked (0x1000 plus
  // read and close bits, or 0x1004 with an error).
  unsigned TakePending(int slot);
  // On the slot's work thread: whether events gathered since it last took them (a notice
  // came in, and its record is queued or about to be).
  bool HasPending(int slot) const;
  // On the slot's work thread, while its socket is armed: queues the slot's record behind
  // the commands already waiting, to be taken with kIoAskAgain.
  void AskAgainLater(int slot);
  bool IsNotificationRecord(const CommandEvent* event) const;

 private:
  struct Slot {
    CommandEvent record;  // flags kCommandIoNotification; socketId = the slot
    volatile LONG pending;
    SOCKET armed;  // the socket armed on this slot, INVALID_SOCKET when none
  };
  static const unsigned kLockStripes = 64;

  bool CreateWindowOfThread();
  void DestroyWindowOfThread();
  void OnSocketMessage(unsigned slot, SOCKET socket, LPARAM event);
  Mutex& LockOf(unsigned slot);
  // The caller is the work thread that serves the slot's socket.
  bool OnWorkThreadOf(int slot) const;

  std::unique_ptr<Slot[]> m_slots;
  unsigned m_slotCount;
  unsigned m_workThreads;
  Mutex m_locks[kLockStripes];  // slot s is guarded by m_locks[s % kLockStripes]
  HWND m_window;                // written before m_ready is set, constant after
  HANDLE m_ready;
  bool m_windowMade;
  volatile LONG m_exited;
  std::wstring m_className;
  Ombra::Client::Utility::CThreadChecker m_thread;  // the IO thread: the window and its messages
};
