#include "netruntime/WorkQueue.h"

WorkQueue::WorkQueue() : m_head(nullptr), m_tail(nullptr), m_count(0), m_readerWaits(false) {}

void WorkQueue::Push(QueueElem* elem) {
  bool readerWaits = true;
  if (elem) {
    MutexLocker lock(&m_mutex);
    readerWaits = m_readerWaits;
    if (elem->queue != this) {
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
  }
  // A reader that does not wait looks at the list before it waits again.
  if (readerWaits) m_cond.Signal();
}

QueueElem* WorkQueue::TakeFirst() {
  QueueElem* elem = m_head;
  if (!elem) return nullptr;
  m_head = elem->next;
  if (m_head)
    m_head->prev = nullptr;
  else
    m_tail = nullptr;
  --m_count;
  elem->next = nullptr;
  elem->prev = nullptr;
  elem->queue = nullptr;
  return elem;
}

QueueElem* WorkQueue::Pop(int ms) {
  MutexLocker lock(&m_mutex);
  QueueElem* elem = TakeFirst();
  if (elem) return elem;
  m_readerWaits = true;
  m_cond.Wait(&m_mutex, ms);
  m_readerWaits = false;
  return TakeFirst();
}

void WorkQueue::Wake() { m_cond.Signal(); }

unsigned WorkQueue::Count() {
  MutexLocker lock(&m_mutex);
  return m_count;
}
