// CommandEvent: the small record that carries one command to a work thread through its
// WorkQueue (an intrusive list element inside the record). Records come from a
// process-wide pool so that sends allocate nothing; IO notification records belong to the
// IO thread and never enter the pool. Internal to the runtime.
#pragma once

class WorkQueue;
class CommandEvent;

// Command flags; socket commands use the low 16 bits.
const unsigned kCommandSend = 0x20;
const unsigned kCommandRegister = 0x100;
const unsigned kCommandUnregister = 0x200;
const unsigned kCommandIoNotification = 0x1000;
const unsigned kIoEventRead = 0x1;
const unsigned kIoEventClose = 0x4;
// Not a platform event: the work thread read a datagram and asks on a later pass whether
// another one waits (see SocketContext::Receive).
const unsigned kIoAskAgain = 0x8;
const unsigned kIoNotificationError = 0x1004;
const unsigned kCommandAddTimer = 0x10000;
const unsigned kCommandRemoveTimer = 0x20000;
const unsigned kSocketCommandMask = 0xFFFF;

struct QueueElem {
  QueueElem* prev;
  QueueElem* next;
  WorkQueue* queue;  // the queue that holds this element, null when none
  CommandEvent* owner;
};

class CommandEvent {
 public:
  CommandEvent();

  unsigned flags;
  void* data;
  int socketId;  // -1 when new
  QueueElem elem;
};

// The pool of free records (at most kMaxPooled kept), guarded by its own mutex.
namespace CommandPool {
const unsigned kMaxPooled = 10240;
// A cleared record; null only when memory runs out.
CommandEvent* Take();
void Return(CommandEvent* event);
// Deletes every pooled record (NetInterface::destroy).
void Clear();
}  // namespace CommandPool
