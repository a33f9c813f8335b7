#include "netruntime/WorkThread.h"

#include <climits>

#include "netruntime/IOThread.h"
#include "netruntime/Packet.h"
#include "netruntime/SocketContext.h"
#include "netruntime/SocketIdAllocator.h"
#include "netruntime/TimeUtils.h"
#include "netruntime/Timer.h"

namespace {

const int kDrainWait = 1;  // ms per pop while a deleted thread drains its queue

// now + delay, held at the largest time for delays that would overflow.
long long DueTime(long long now, long long delay) {
  if (delay > 0 && now > LLONG_MAX - delay) return LLONG_MAX;
  return now + delay;
}

Timer* TimerOf(HeapElem* elem) { return static_cast<Timer*>(elem->GetEnclosingObject()); }

}  // namespace

WorkThread::WorkThread(unsigned index, unsigned workThreads, unsigned socketsPerThread,
                       IOThread* io)
    : m_timers(Heap::kDefaultCapacity),
      m_sockets(socketsPerThread),
      m_workThreads(workThreads),
      m_io(io) {
  SetSeqNo(index);
}

WorkThread::~WorkThread() {
  while (HeapElem* elem = m_timers.ExtractMin()) TimerOf(elem)->RemoveReference();
  while (QueueElem* elem = m_queue.Pop(kDrainWait)) Release(elem->owner);
  for (std::unique_ptr<SocketContext>& context : m_sockets) {
    if (context) {
      context->CloseSocket(m_io);
      context.reset();
    }
  }
}

// What a command that will never be handled still holds, and its record.
void WorkThread::Release(CommandEvent* event) {
  if (m_io && m_io->IsNotificationRecord(event)) return;
  if (event->flags & kCommandSend)
    static_cast<Packet*>(event->data)->RemoveReference();
  else if (event->flags & kCommandRegister)
    delete static_cast<SocketContext*>(event->data);
  else if (event->flags & kCommandAddTimer)
    static_cast<Timer*>(event->data)->RemoveReference();  // the heap's, never inserted
  // A remove command holds no reference: the heap's went with the heap or its add command.
  CommandPool::Return(event);
}

void WorkThread::Post(CommandEvent* event) { m_queue.Push(&event->elem); }

void WorkThread::PostLast(CommandEvent* event) { m_queue.PushLast(&event->elem); }

void WorkThread::RequestStop() {
  SendStopRequest();
  m_queue.Wake();
}

void WorkThread::Entry() {
  while (!IsStopRequested()) {
    int wait = FireTimers();
    QueueElem* elem = m_queue.Pop(wait);
    if (elem) Handle(elem->owner);
  }
}

// Fires every timer due now, earliest first, each once; returns the wait in ms until
// the next is due (at least 1, at most kIdleWait when nothing is scheduled).
int WorkThread::FireTimers() {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_timers.PeekMin()) return kIdleWait;
  long long now = TimeUtils::Milliseconds();
  std::vector<Timer*>& due = m_due;
  due.clear();
  while (HeapElem* root = m_timers.PeekMin()) {
    if (root->GetValue() > now) break;
    due.push_back(TimerOf(m_timers.ExtractMin()));
  }
  // Put back after firing, so a timer with period 0 fires once per pass. No catching
  // up: a late firing shifts the schedule.
  for (Timer* timer : due) {
    timer->Fire();
    timer->GetHeapElem()->SetValue(DueTime(now, timer->GetPeriod()));
    m_timers.Insert(timer->GetHeapElem());
  }
  HeapElem* next = m_timers.PeekMin();
  long long untilDue = next->GetValue() - TimeUtils::Milliseconds();
  if (untilDue < 1) return 1;
  return untilDue > INT_MAX ? INT_MAX : static_cast<int>(untilDue);
}

void WorkThread::Handle(CommandEvent* event) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (event->flags & (kCommandAddTimer | kCommandRemoveTimer))
    HandleTimerCommand(event);
  else
    HandleSocketCommand(event);
  if (!(m_io && m_io->IsNotificationRecord(event))) CommandPool::Return(event);
}

unsigned WorkThread::PlaceOf(int socketId) const {
  return (static_cast<unsigned>(socketId) / m_workThreads) % m_sockets.size();
}

void WorkThread::HandleSocketCommand(CommandEvent* event) {
  unsigned flags = event->flags & kSocketCommandMask;
  Packet* packet = (flags & kCommandSend) ? static_cast<Packet*>(event->data) : nullptr;
  if (event->socketId < 0 || m_sockets.empty()) {
    if (packet) packet->RemoveReference();
    return;
  }
  std::unique_ptr<SocketContext>& place = m_sockets[PlaceOf(event->socketId)];
  // The place was free: the allocator gave the id out once.
  if (flags & kCommandRegister) place.reset(static_cast<SocketContext*>(event->data));
  if (!place) {
    if (packet) packet->RemoveReference();
    return;
  }
  if (flags & kCommandIoNotification) flags = m_io ? m_io->TakePending(event->socketId) : flags;
  if (flags == 0) return;  // this notification was drained with an earlier one
  place->Process(flags, packet, m_io);
  if (flags & kCommandUnregister) {
    // The id may be given out again at once: a new registration for it reaches this
    // thread only after this command.
    SocketIdAllocator::Free(place->Id());
    std::unique_ptr<SocketContext> context(std::move(place));  // the place is free before it goes
  }
}

void WorkThread::HandleTimerCommand(CommandEvent* event) {
  Timer* timer = static_cast<Timer*>(event->data);
  if (event->flags & kCommandAddTimer) {
    timer->GetHeapElem()->SetValue(DueTime(TimeUtils::Milliseconds(), timer->GetFirstDelay()));
    m_timers.Insert(timer->GetHeapElem());
    return;
  }
  m_timers.Remove(timer->GetHeapElem());
  timer->RemoveReference();  // the heap's reference
}
