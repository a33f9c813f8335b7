/*
 * Keeps borrowed HeapElem pointers in a 1-based array ordered as a min-heap on their values. Each
 * held element links back to its heap through m_heap, so Insert refuses an element held anywhere,
 * and Remove checks ownership at once before its linear search. Insert appends at m_freeIndex and
 * sifts up. ExtractAt fills the hole with the last element and sifts whichever way restores the
 * order. Grow doubles the array when the next slot would reach m_capacity.
 */
#include "netruntime/Heap.h"

#include <new>

HeapElem::HeapElem() : m_value(0), m_enclosingObject(nullptr), m_heap(nullptr) {}

HeapElem::HeapElem(void* enclosingObject)
    : m_value(0), m_enclosingObject(enclosingObject), m_heap(nullptr) {}

void HeapElem::SetValue(long long value) { m_value = value; }

long long HeapElem::GetValue() { return m_value; }

void HeapElem::SetEnclosingObject(void* object) { m_enclosingObject = object; }

void* HeapElem::GetEnclosingObject() { return m_enclosingObject; }

unsigned short HeapElem::IsMemberOfAnyHeap() { return m_heap ? 1 : 0; }

Heap::Heap(unsigned capacity) : m_elems(nullptr), m_freeIndex(1), m_capacity(0) {
  // Slot 0 is never used, so the minimum of 2 leaves room for one element before the first Grow.
  if (capacity < kMinimumCapacity) capacity = kMinimumCapacity;
  m_elems = new (std::nothrow) HeapElem*[capacity]();
  if (m_elems) m_capacity = capacity;
}

Heap::~Heap() {
  // Clears the back-link of each element still held, so it can join another heap after this one is
  // gone; the elements are borrowed and not deleted.
  for (unsigned i = 1; i < m_freeIndex; ++i) m_elems[i]->m_heap = nullptr;
  delete[] m_elems;
}

bool Heap::Grow() {
  unsigned capacity = m_capacity ? m_capacity * 2 : kMinimumCapacity;
  // Catches unsigned overflow of the doubling: if m_capacity * 2 wraps to a value no larger,
  // growth fails instead of shrinking the array.
  if (capacity <= m_capacity) return false;
  HeapElem** elems = new (std::nothrow) HeapElem*[capacity]();
  if (!elems) return false;
  for (unsigned i = 1; i < m_freeIndex; ++i) elems[i] = m_elems[i];
  delete[] m_elems;
  m_elems = elems;
  m_capacity = capacity;
  return true;
}

void Heap::Place(unsigned index, HeapElem* elem) { m_elems[index] = elem; }

void Heap::SiftUp(unsigned index) {
  HeapElem* elem = m_elems[index];
  while (index > 1 && elem->m_value < m_elems[index / 2]->m_value) {
    Place(index, m_elems[index / 2]);
    index /= 2;
  }
  Place(index, elem);
}

void Heap::SiftDown(unsigned index) {
  HeapElem* elem = m_elems[index];
  for (;;) {
    unsigned child = index * 2;
    if (child >= m_freeIndex) break;
    if (child + 1 < m_freeIndex && m_elems[child + 1]->m_value < m_elems[child]->m_value) ++child;
    // Ties stop the descent, so an element moves only past strictly smaller children.
    if (!(m_elems[child]->m_value < elem->m_value)) break;
    Place(index, m_elems[child]);
    index = child;
  }
  Place(index, elem);
}

void Heap::Insert(HeapElem* elem) {
  if (!elem || elem->m_heap) return;  // an element lives in one heap at a time
  if (m_freeIndex >= m_capacity && !Grow()) return;
  m_elems[m_freeIndex] = elem;
  elem->m_heap = this;
  SiftUp(m_freeIndex++);
}

HeapElem* Heap::PeekMin() { return m_freeIndex > 1 ? m_elems[1] : nullptr; }

HeapElem* Heap::ExtractMin() { return ExtractAt(1); }

HeapElem* Heap::ExtractAt(unsigned index) {
  if (index < 1 || index >= m_freeIndex) return nullptr;
  HeapElem* elem = m_elems[index];
  elem->m_heap = nullptr;
  --m_freeIndex;
  // Example: taking index 2 of 5 elements moves the element at index 5 into index 2. If it is
  // smaller than its parent at index 1 it sifts up, otherwise down.
  if (index != m_freeIndex) {
    m_elems[index] = m_elems[m_freeIndex];
    m_elems[m_freeIndex] = nullptr;
    if (index > 1 && m_elems[index]->m_value < m_elems[index / 2]->m_value)
      SiftUp(index);
    else
      SiftDown(index);
  } else {
    m_elems[index] = nullptr;
  }
  return elem;
}

HeapElem* Heap::Remove(HeapElem* elem) {
  if (!elem || elem->m_heap != this) return nullptr;
  for (unsigned i = 1; i < m_freeIndex; ++i) {
    if (m_elems[i] == elem) return ExtractAt(i);
  }
  return nullptr;
}

unsigned Heap::GetCurHeapSize() { return m_freeIndex - 1; }

unsigned Heap::GetCapacity() { return m_capacity; }
