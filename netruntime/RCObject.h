// RCObject: base of objects shared between threads by reference count. The holder of
// the last reference deletes the object (through the virtual destructor); a holder
// that must know the others are gone waits in WaitUnshared. The count starts at 0.
#pragma once

#include "netruntime/Mutex.h"
#include "netruntime/WirecoreApi.h"

class WIRECORE_API RCObject {
 public:
  RCObject();
  RCObject(const RCObject&);
  RCObject& operator=(const RCObject&);
  virtual ~RCObject() = 0;

  void AddReference();
  // The release from 1 to 0 deletes the object; a release from 2 wakes WaitUnshared.
  void RemoveReference();
  bool isShared();
  // Returns once no more than one reference (the caller's) is left.
  void WaitUnshared();

 private:
  Mutex m_mutex;
  Cond m_cond;
  int m_refCount;  // guarded by m_mutex
};
