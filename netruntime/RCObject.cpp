#include "netruntime/RCObject.h"

RCObject::RCObject() : m_refCount(0) {}

RCObject::RCObject(const RCObject&) : m_refCount(0) {}

RCObject& RCObject::operator=(const RCObject&) { return *this; }

RCObject::~RCObject() {}

void RCObject::AddReference() {
  MutexLocker lock(&m_mutex);
  ++m_refCount;
}

void RCObject::RemoveReference() {
  m_mutex.Lock();
  int before = m_refCount--;
  if (before == 2) m_cond.Signal();
  m_mutex.Unlock();
  if (before == 1) delete this;
}

bool RCObject::isShared() {
  MutexLocker lock(&m_mutex);
  return m_refCount > 1;
}

void RCObject::WaitUnshared() {
  MutexLocker lock(&m_mutex);
  // A signal left from an earlier release from 2 may wake the first wait: look again.
  while (m_refCount > 1) m_cond.Wait(&m_mutex, 0);
}
