// Heap: a binary min-heap of HeapElem pointers keyed by signed 64-bit values (due times
// in ms for the timers). It borrows its elements and records itself in each one while it
// holds it. One thread at a time; each work thread owns one for its timers.
#pragma once

#include "netruntime/WirecoreApi.h"

class Heap;

class WIRECORE_API HeapElem {
 public:
  HeapElem();
  explicit HeapElem(void* enclosingObject);

  void SetValue(long long value);
  long long GetValue();
  void SetEnclosingObject(void* object);
  void* GetEnclosingObject();
  unsigned short IsMemberOfAnyHeap();

 private:
  friend class Heap;

  long long m_value;
  void* m_enclosingObject;
  Heap* m_heap;  // the heap that holds this element, null when none
};

class WIRECORE_API Heap {
 public:
  enum Capacity : unsigned { kDefaultCapacity = 64, kMinimumCapacity = 2 };

  explicit Heap(unsigned capacity = kDefaultCapacity);
  ~Heap();

  void Insert(HeapElem* elem);
  HeapElem* PeekMin();
  HeapElem* ExtractMin();
  // Removes elem from anywhere in this heap; null when this heap does not hold it.
  HeapElem* Remove(HeapElem* elem);
  unsigned GetCurHeapSize();
  unsigned GetCapacity();

 private:
  Heap(const Heap&);
  Heap& operator=(const Heap&);

  HeapElem* ExtractAt(unsigned index);
  bool Grow();
  void SiftUp(unsigned index);
  void SiftDown(unsigned index);
  void Place(unsigned index, HeapElem* elem);

  HeapElem** m_elems;    // used from index 1; the parent of i is i / 2
  unsigned m_freeIndex;  // size + 1
  unsigned m_capacity;
};
