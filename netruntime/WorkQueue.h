// WorkQueue: the FIFO of commands of one work thread. Any thread pushes; only the owning
// work thread pops. An element is in at most one queue at a time, and pushing an element
// that this queue already holds only wakes the reader (this coalesces notifications). The
// reader is signalled only while it waits, so a push from the work thread itself (a reply
// sent from a handler) costs no event.
#pragma once

#include "netruntime/CommandEvent.h"
#include "netruntime/Mutex.h"

class WorkQueue {
 public:
  WorkQueue();

  void Push(QueueElem* elem);
  // As Push, but an element that this queue holds already moves to the end, behind what
  // was pushed since.
  void PushLast(QueueElem* elem);
  // The first element, or after waiting up to ms (< 1: without limit) for a push, the
  // element that came meanwhile; null when none came.
  QueueElem* Pop(int ms);
  // Wakes the reader without giving it anything (a stop request).
  void Wake();
  unsigned Count();

 private:
  WorkQueue(const WorkQueue&);
  WorkQueue& operator=(const WorkQueue&);

  QueueElem* TakeFirst();
  void Append(QueueElem* elem);
  void Unlink(QueueElem* elem);

  Cond m_cond;
  Mutex m_mutex;  // guards the list and every element's links while it is queued
  QueueElem* m_head;
  QueueElem* m_tail;
  unsigned m_count;
  bool m_readerWaits;  // guarded by m_mutex: the reader is inside Pop's wait
};
