// Timer: one registered timer, shared by the TimersManager's registry and its work
// thread's heap (one reference each); the last release deletes it with its handler.
// Its fields are used by its work thread only, after registration.
#pragma once

#include "netruntime/Heap.h"
#include "netruntime/RCObject.h"
#include "netruntime/TimerHandler.h"
#include "netruntime/WirecoreApi.h"

class WIRECORE_API Timer : public RCObject {
 public:
  Timer(unsigned id, long long firstDelay, long long period, TimerHandler* handler);
  ~Timer();

  unsigned GetID();
  long long GetFirstDelay();
  long long GetPeriod();
  int GetFireCount();
  HeapElem* GetHeapElem();
  // Calls onFirstExpired the first time, onPeriodExpired after, and counts the firing.
  void Fire();

 private:
  unsigned m_id;
  int m_fireCount;
  long long m_firstDelay;
  long long m_period;
  TimerHandler* m_handler;  // owned, may be null
  HeapElem m_elem;          // key: the due time in ms (TimeUtils::Milliseconds)
};
