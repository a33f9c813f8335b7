/*
 * Keeps one bit per socket id in a process-wide table, with one bitmap per work thread chosen by
 * the id modulo the thread count. Allocate scans forward from the last id given, wraps at the
 * limit and takes the first clear bit; Free clears that bit and IsInUse reads it. Every call holds
 * one mutex; Setup must run before ids are handed out, and after Clear the limit is 0, so no id is
 * in range.
 */
#include "netruntime/SocketIdAllocator.h"

#include <climits>
#include <vector>

#include "netruntime/Mutex.h"

namespace {

struct Table {
  int counter = -1;  // the id given last
  int limit = 0;
  unsigned workThreads = 0;
  // Per work thread, socketsPerThread / 8 + 1 bytes; table place s is bit 0x80 >> (s % 8)
  // of byte s / 8.
  std::vector<std::vector<unsigned char>> bitmaps;
};

Mutex& AllocatorMutex() {
  static Mutex mutex;
  return mutex;
}

Table& State() {
  static Table table;
  return table;
}

unsigned char* ByteOf(Table& table, int id, unsigned char* mask) {
  // Example: with 4 work threads, id 13 is place 3 of thread 1, which is bit 0x10 of that thread's
  // byte 0.
  unsigned place = static_cast<unsigned>(id) / table.workThreads;
  *mask = static_cast<unsigned char>(0x80 >> (place % 8));
  return &table.bitmaps[static_cast<unsigned>(id) % table.workThreads][place / 8];
}

bool InRange(const Table& table, int id) { return id >= 0 && id < table.limit; }

}  // namespace

void SocketIdAllocator::Setup(unsigned workThreads, unsigned socketsPerThread) {
  MutexLocker lock(&AllocatorMutex());
  Table& table = State();
  table.counter = -1;
  table.workThreads = workThreads;
  unsigned long long limit = static_cast<unsigned long long>(workThreads) * socketsPerThread;
  // The limit is clamped to a multiple of workThreads, so each thread keeps the same count of
  // places and every place stays below socketsPerThread.
  table.limit = limit > INT_MAX ? INT_MAX - (INT_MAX % workThreads) : static_cast<int>(limit);
  table.bitmaps.assign(workThreads, std::vector<unsigned char>(socketsPerThread / 8 + 1, 0));
}

void SocketIdAllocator::Clear() {
  MutexLocker lock(&AllocatorMutex());
  Table& table = State();
  table.counter = -1;
  table.limit = 0;
  table.workThreads = 0;
  table.bitmaps.clear();
}

int SocketIdAllocator::Allocate() {
  MutexLocker lock(&AllocatorMutex());
  Table& table = State();
  // One full turn at most: when every id is taken there is nothing to wait for.
  for (int tried = 0; tried < table.limit; ++tried) {
    // After Setup the counter is -1, so the first id is 0; past limit - 1 it wraps, so with limit
    // 4 a counter of 3 becomes 0.
    if (table.counter < 0 || table.counter >= table.limit - 1)
      table.counter = 0;
    else
      ++table.counter;
    unsigned char mask = 0;
    unsigned char* byte = ByteOf(table, table.counter, &mask);
    if (!(*byte & mask)) {
      *byte |= mask;
      return table.counter;
    }
  }
  return -1;
}

void SocketIdAllocator::Free(int id) {
  MutexLocker lock(&AllocatorMutex());
  Table& table = State();
  // Ids out of range are ignored, and so is every id after Clear.
  if (!InRange(table, id)) return;
  unsigned char mask = 0;
  unsigned char* byte = ByteOf(table, id, &mask);
  *byte &= static_cast<unsigned char>(~mask);
}

bool SocketIdAllocator::IsInUse(int id) {
  MutexLocker lock(&AllocatorMutex());
  Table& table = State();
  if (!InRange(table, id)) return false;
  unsigned char mask = 0;
  return (*ByteOf(table, id, &mask) & mask) != 0;
}

int SocketIdAllocator::Limit() {
  MutexLocker lock(&AllocatorMutex());
  return State().limit;
}
