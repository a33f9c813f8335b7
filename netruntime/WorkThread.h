// WorkThread: serves the sockets and timers whose ids select it (id mod nWork). It
// fires due timers, then waits for the next command until the earliest timer is due.
// Created, stopped and deleted by ThreadsManager; deleting it (after the thread ended)
// releases its timers, drains its queue and closes its sockets.
#pragma once

#include <memory>
#include <vector>

#include "netruntime/BaseThread.h"
#include "netruntime/CommandEvent.h"
#include "netruntime/Heap.h"
#include "netruntime/WorkQueue.h"
#include "utility/ThreadChecker.h"

class IOThread;
class SocketContext;
class Timer;

class WorkThread : public BaseThread {
 public:
  // Wait in ms when no timer is due sooner (and without timers).
  static const int kIdleWait = 10;

  WorkThread(unsigned index, unsigned workThreads, unsigned socketsPerThread, IOThread* io);
  ~WorkThread();

  void Entry() override;
  void Post(CommandEvent* event);
  // Posts event behind everything queued, moving it there when it is queued already.
  void PostLast(CommandEvent* event);
  // Stop request plus a wake-up, so the thread sees it at once.
  void RequestStop();

 private:
  int FireTimers();
  void Handle(CommandEvent* event);
  void HandleSocketCommand(CommandEvent* event);
  void HandleTimerCommand(CommandEvent* event);
  unsigned PlaceOf(int socketId) const;
  void Release(CommandEvent* event);

  WorkQueue m_queue;
  Heap m_timers;
  std::vector<std::unique_ptr<SocketContext>> m_sockets;  // null = free place
  std::vector<Timer*> m_due;  // the timers of one firing pass, kept to reuse
  unsigned m_workThreads;
  IOThread* m_io;
  Ombra::Client::Utility::CThreadChecker m_thread;  // the work thread: commands and timers
};
