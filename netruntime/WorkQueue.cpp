/*
 * Keeps queued elements in an intrusive doubly linked list, each element recording the queue that
 * holds it. Push and PushLast append under the mutex and signal a waiting reader, while Pop takes
 * the head or waits once.
 */
#include "netruntime/WorkQueue.h"

WorkQueue::WorkQueue() : m_head(nullptr), m_tail(nullptr), m_count(0), m_readerWaits(false) {}

void WorkQueue::Push(QueueElem* elem) {
  // Stays true for a null element, so pushing null only signals the reader.
  bool readerWaits = true;
  if (elem) {
    MutexLocker lock(&m_mutex);
    readerWaits = m_readerWaits;
    if (elem->queue != this) Append(elem);
  }
  // A reader that does not wait looks at the list before it waits again.
  if (readerWaits) m_cond.Signal();
}

void WorkQueue::PushLast(QueueElem* elem) {
  bool readerWaits = true;
  if (elem) {
    MutexLocker lock(&m_mutex);
    readerWaits = m_readerWaits;
    if (elem->queue == this) Unlink(elem);
    Append(elem);
  }
  if (readerWaits) m_cond.Signal();
}

void WorkQueue::Append(QueueElem* elem) {
  elem->queue = this;
  elem->next = nullptr;
  elem->prev = m_tail;
  if (m_tail)
    m_tail->next = elem;
  else
    m_head = elem;
  m_tail = elem;
  ++m_count;
}

// Clears the element's links and its queue, so a later Push sees the element as free.
void WorkQueue::Unlink(QueueElem* elem) {
  if (elem->prev)
    elem->prev->next = elem->next;
  else
    m_head = elem->next;
  if (elem->next)
    elem->next->prev = elem->prev;
  else
    m_tail = elem->prev;
  --m_count;
  elem->next = nullptr;
  elem->prev = nullptr;
  elem->queue = nullptr;
}

QueueElem* WorkQueue::TakeFirst() {
  QueueElem* elem = m_head;
  if (elem) Unlink(elem);
  return elem;
}

QueueElem* WorkQueue::Pop(int ms) {
  MutexLocker lock(&m_mutex);
  QueueElem* elem = TakeFirst();
  if (elem) return elem;
  m_readerWaits = true;
  // After a timeout or a bare wake-up, TakeFirst finds nothing and Pop returns null.
  m_cond.Wait(&m_mutex, ms);
  m_readerWaits = false;
  return TakeFirst();
}

void WorkQueue::Wake() { m_cond.Signal(); }

unsigned WorkQueue::Count() {
  MutexLocker lock(&m_mutex);
  return m_count;
}
