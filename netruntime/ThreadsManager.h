// ThreadsManager: starts and stops the runtime's IO thread and work threads (static).
// startThreads runs once before sockets and timers are used; stopThreads ends and
// deletes every thread, closing the sockets left and releasing the timers' work-thread
// references. Both are called from one controlling thread; they may be paired again.
#pragma once

#include "netruntime/WirecoreApi.h"

class WorkThread;
class IOThread;

class WIRECORE_API ThreadsManager {
 public:
  enum Error {
    kErrorAlreadyStarted = -30,
    kErrorNoMemory = -31,
    kErrorThreadStart = -32,
    kErrorWindow = -33,  // the IO thread could not make its window
  };

  // nWork work threads (0 counts as 1) serving socketsPerThread sockets each; waits
  // until the threads are ready. 0, or a negative code with nothing left running.
  static int startThreads(unsigned nWork, unsigned socketsPerThread);
  static void stopThreads();

  static unsigned s_iWorkThreadsNum;
  static unsigned s_iSocketNumPerThread;
  static WorkThread** s_pWorkThreads;
  static IOThread* s_pIOThread;
};
