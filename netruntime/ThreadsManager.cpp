#include "netruntime/ThreadsManager.h"

#include <memory>
#include <new>
#include <vector>

#include "netruntime/Dispatch.h"
#include "netruntime/IOThread.h"
#include "netruntime/SocketIdAllocator.h"
#include "netruntime/WorkThread.h"
#include "utility/ThreadChecker.h"

unsigned ThreadsManager::s_iWorkThreadsNum = 0;
unsigned ThreadsManager::s_iSocketNumPerThread = 0;
WorkThread** ThreadsManager::s_pWorkThreads = nullptr;
IOThread* ThreadsManager::s_pIOThread = nullptr;

namespace {

// Owns the threads from startThreads to stopThreads. The exported statics are views into
// it: s_pWorkThreads points at `table`, s_pIOThread at `io`.
struct RunningThreads {
  std::unique_ptr<IOThread> io;
  std::vector<std::unique_ptr<WorkThread>> work;
  std::vector<WorkThread*> table;  // work's pointers, as the exported array
  // The controlling thread of one start and stop; a later pair may come from another.
  Ombra::Client::Utility::CThreadChecker controller;
};

// Never destroyed: at unload, threads a user left running may still hold their locks and
// use their objects, so they are left as they are.
RunningThreads& Running() {
  static RunningThreads* const running = new RunningThreads;
  return *running;
}

// Room for count work threads, so that adding them cannot throw; false when memory ran out.
bool Reserve(RunningThreads& running, unsigned count) {
  try {
    running.work.reserve(count);
    running.table.reserve(count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

WorkThread* WorkThreadAt(unsigned index) {
  WorkThread** threads = ThreadsManager::s_pWorkThreads;
  return threads && index < ThreadsManager::s_iWorkThreadsNum ? threads[index] : nullptr;
}

// Stops and deletes whatever exists of the threads, in the order that keeps every
// command's target alive: the IO thread's loop first, then the work threads, and the
// IO thread object (whose slot records the work threads hold) last.
void TearDown() {
  RunningThreads& running = Running();
  OMBRA_ASSERT_THREAD(running.controller);
  if (running.io) running.io->Stop();
  for (const std::unique_ptr<WorkThread>& thread : running.work) thread->RequestStop();
  for (const std::unique_ptr<WorkThread>& thread : running.work) thread->Join();
  // From here no command is accepted any more.
  ThreadsManager::s_pWorkThreads = nullptr;
  ThreadsManager::s_iWorkThreadsNum = 0;
  ThreadsManager::s_iSocketNumPerThread = 0;
  SocketIdAllocator::Clear();
  running.table.clear();
  running.work.clear();
  ThreadsManager::s_pIOThread = nullptr;
  running.io.reset();
  BaseThread::Destroy();
  running.controller.Detach();
}

}  // namespace

int ThreadsManager::startThreads(unsigned nWork, unsigned socketsPerThread) {
  if (s_pWorkThreads || s_pIOThread) return kErrorAlreadyStarted;
  if (nWork == 0) nWork = 1;
  unsigned long long slots = static_cast<unsigned long long>(nWork) * socketsPerThread;
  if (slots > 0x7FFFFFFFULL) return kErrorNoMemory;
  BaseThread::Initialize();

  RunningThreads& running = Running();
  OMBRA_ASSERT_THREAD(running.controller);
  running.io.reset(new (std::nothrow) IOThread(static_cast<unsigned>(slots), nWork));
  if (!running.io || !Reserve(running, nWork)) {
    TearDown();
    return kErrorNoMemory;
  }
  s_pIOThread = running.io.get();
  if (!running.io->StartAndWaitReady()) {
    TearDown();
    return kErrorWindow;
  }
  for (unsigned i = 0; i < nWork; ++i) {
    running.work.emplace_back(new (std::nothrow)
                                  WorkThread(i, nWork, socketsPerThread, running.io.get()));
    if (!running.work.back()) {
      running.work.pop_back();
      TearDown();
      return kErrorNoMemory;
    }
    running.table.push_back(running.work.back().get());
  }
  s_pWorkThreads = running.table.data();
  s_iWorkThreadsNum = nWork;
  s_iSocketNumPerThread = socketsPerThread;
  // Every queue exists before any thread runs, so commands may come at once.
  for (const std::unique_ptr<WorkThread>& thread : running.work) {
    if (!thread->Start()) {
      TearDown();
      return kErrorThreadStart;
    }
  }
  SocketIdAllocator::Setup(nWork, socketsPerThread);
  return 0;
}

void ThreadsManager::stopThreads() { TearDown(); }

bool Dispatch::Post(unsigned workThreadIndex, CommandEvent* event) {
  WorkThread* thread = WorkThreadAt(workThreadIndex);
  if (thread) thread->Post(event);
  return thread != nullptr;
}

bool Dispatch::PostLast(unsigned workThreadIndex, CommandEvent* event) {
  WorkThread* thread = WorkThreadAt(workThreadIndex);
  if (thread) thread->PostLast(event);
  return thread != nullptr;
}

bool Dispatch::Send(unsigned key, unsigned flags, int socketId, void* data) {
  unsigned count = ThreadsManager::s_iWorkThreadsNum;
  if (count == 0) return false;
  CommandEvent* event = CommandPool::Take();
  if (!event) return false;
  event->flags = flags;
  event->data = data;
  event->socketId = socketId;
  if (Post(key % count, event)) return true;
  CommandPool::Return(event);
  return false;
}

unsigned Dispatch::WorkThreadCount() { return ThreadsManager::s_iWorkThreadsNum; }

int Dispatch::CurrentWorkThread() {
  BaseThread* current = BaseThread::GetCurrent();
  WorkThread** threads = ThreadsManager::s_pWorkThreads;
  if (!current || !threads) return -1;
  unsigned index = current->GetSeqNo();
  if (index < ThreadsManager::s_iWorkThreadsNum && threads[index] == current)
    return static_cast<int>(index);
  return -1;
}
