/*
 * Recycles command records through a bounded free list that every thread shares behind one mutex,
 * falling back to the heap when the list is empty or full.
 */
#include "netruntime/CommandEvent.h"

#include <deque>
#include <new>

#include "netruntime/Mutex.h"

CommandEvent::CommandEvent() : flags(0), data(nullptr), socketId(-1) {
  elem.prev = nullptr;
  elem.next = nullptr;
  elem.queue = nullptr;
  // Lets code that holds only the list element reach the record around it.
  elem.owner = this;
}

namespace {

Mutex& PoolMutex() {
  static Mutex mutex;
  return mutex;
}

std::deque<CommandEvent*>& FreeRecords() {
  static std::deque<CommandEvent*> records;
  return records;
}

}  // namespace

CommandEvent* CommandPool::Take() {
  {
    MutexLocker lock(&PoolMutex());
    std::deque<CommandEvent*>& records = FreeRecords();
    if (!records.empty()) {
      CommandEvent* event = records.front();
      records.pop_front();
      return event;
    }
  }
  // Allocated outside the lock, so the mutex is held only for the list operation.
  return new (std::nothrow) CommandEvent();
}

void CommandPool::Return(CommandEvent* event) {
  if (!event) return;
  event->flags = 0;
  event->data = nullptr;
  event->socketId = -1;
  {
    MutexLocker lock(&PoolMutex());
    std::deque<CommandEvent*>& records = FreeRecords();
    if (records.size() < kMaxPooled) {
      try {
        records.push_back(event);
        return;
      } catch (...) {
      }
    }
  }
  // Reached when the list is full or push_back threw; the record is freed instead.
  delete event;
}

void CommandPool::Clear() {
  std::deque<CommandEvent*> records;
  {
    MutexLocker lock(&PoolMutex());
    records.swap(FreeRecords());
  }
  // The records are deleted only after the lock is released.
  for (CommandEvent* event : records) delete event;
}
