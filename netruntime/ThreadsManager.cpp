#include "netruntime/ThreadsManager.h"

#include <new>

#include "netruntime/Dispatch.h"
#include "netruntime/IOThread.h"
#include "netruntime/SocketIdAllocator.h"
#include "netruntime/WorkThread.h"

unsigned ThreadsManager::s_iWorkThreadsNum = 0;
unsigned ThreadsManager::s_iSocketNumPerThread = 0;
WorkThread** ThreadsManager::s_pWorkThreads = nullptr;
IOThread* ThreadsManager::s_pIOThread = nullptr;

namespace {

WorkThread* WorkThreadAt(unsigned index) {
  WorkThread** threads = ThreadsManager::s_pWorkThreads;
  return threads && index < ThreadsManager::s_iWorkThreadsNum ? threads[index] : nullptr;
}

// Stops and deletes whatever exists of the threads, in the order that keeps every
// command's target alive: the IO thread's loop first, then the work threads, and the
// IO thread object (whose slot records the work threads hold) last.
void TearDown() {
  if (ThreadsManager::s_pIOThread) ThreadsManager::s_pIOThread->Stop();
  WorkThread** threads = ThreadsManager::s_pWorkThreads;
  unsigned count = ThreadsManager::s_iWorkThreadsNum;
  if (threads) {
    for (unsigned i = 0; i < count; ++i) {
      if (threads[i]) threads[i]->RequestStop();
    }
    for (unsigned i = 0; i < count; ++i) {
      if (threads[i]) threads[i]->Join();
    }
  }
  // From here no command is accepted any more.
  ThreadsManager::s_pWorkThreads = nullptr;
  ThreadsManager::s_iWorkThreadsNum = 0;
  ThreadsManager::s_iSocketNumPerThread = 0;
  SocketIdAllocator::Clear();
  if (threads) {
    for (unsigned i = 0; i < count; ++i) delete threads[i];
    delete[] threads;
  }
  delete ThreadsManager::s_pIOThread;
  ThreadsManager::s_pIOThread = nullptr;
  BaseThread::Destroy();
}

}  // namespace

int ThreadsManager::startThreads(unsigned nWork, unsigned socketsPerThread) {
  if (s_pWorkThreads || s_pIOThread) return kErrorAlreadyStarted;
  if (nWork == 0) nWork = 1;
  unsigned long long slots = static_cast<unsigned long long>(nWork) * socketsPerThread;
  if (slots > 0x7FFFFFFFULL) return kErrorNoMemory;
  BaseThread::Initialize();

  IOThread* io = new (std::nothrow) IOThread(static_cast<unsigned>(slots), nWork);
  WorkThread** threads = new (std::nothrow) WorkThread*[nWork]();
  if (!io || !threads) {
    delete io;
    delete[] threads;
    BaseThread::Destroy();
    return kErrorNoMemory;
  }
  s_pIOThread = io;
  if (!io->StartAndWaitReady()) {
    delete[] threads;
    TearDown();
    return kErrorWindow;
  }
  s_pWorkThreads = threads;
  s_iWorkThreadsNum = nWork;
  s_iSocketNumPerThread = socketsPerThread;
  for (unsigned i = 0; i < nWork; ++i) {
    threads[i] = new (std::nothrow) WorkThread(i, nWork, socketsPerThread, io);
    // The queue exists before the thread runs, so commands may come at once.
    if (!threads[i] || !threads[i]->Start()) {
      int error = threads[i] ? kErrorThreadStart : kErrorNoMemory;
      TearDown();
      return error;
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
