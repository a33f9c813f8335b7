// Dispatch: how commands reach the work threads. Internal to the runtime; valid between
// ThreadsManager::startThreads and stopThreads.
#pragma once

#include "netruntime/CommandEvent.h"

class IOThread;

namespace Dispatch {

// Pushes event to work thread index; false when the threads are not running.
bool Post(unsigned workThreadIndex, CommandEvent* event);
// As Post, but behind everything queued there, even when event is queued already.
bool PostLast(unsigned workThreadIndex, CommandEvent* event);
// Takes a pooled record, fills it and posts it to work thread key mod nWork; false (the
// record returned) when that is impossible: the caller still owns what data points to.
bool Send(unsigned key, unsigned flags, int socketId, void* data);
unsigned WorkThreadCount();
// The work thread index the calling thread is, or -1 for any other thread.
int CurrentWorkThread();

}  // namespace Dispatch
