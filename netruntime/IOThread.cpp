/*
 * Runs a thread that owns a message-only window and turns WSAAsyncSelect notices, posted as
 * WM_USER + 1 + slot, into flag bits gathered in per-slot records that Dispatch delivers to the
 * work threads. Work threads call Arm, Mute, Disarm, TakePending, HasPending and AskAgainLater for
 * their own slots. The IO thread writes only pending bits, in OnSocketMessage. A striped mutex
 * keeps the armed socket and the record's id consistent between the two sides. Arm needs m_window,
 * so StartAndWaitReady must have returned true before any slot is armed; Stop ends the loop with
 * WM_QUIT.
 */
#include "netruntime/IOThread.h"

#include <ctime>
#include <new>

#include "netruntime/Dispatch.h"

namespace {

const wchar_t kWindowClassPrefix[] = L"AsyncComWindow";

LRESULT CALLBACK AsyncWindowProc(HWND, UINT message, WPARAM, LPARAM) {
  // Window creation continues only when WM_NCCREATE returns TRUE; the socket notices are taken by
  // GetMessageW in Entry and never dispatched here.
  return message == WM_NCCREATE ? TRUE : 0;
}

// The window class belongs to this DLL, not to the program that loaded it.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // Asks for the module that contains AsyncWindowProc without adding a reference, so no
  // FreeLibrary is owed.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&AsyncWindowProc), &module);
  return module;
}

}  // namespace

IOThread::IOThread(unsigned slotCount, unsigned workThreads)
    : m_slots(new (std::nothrow) Slot[slotCount]),
      m_slotCount(0),
      m_workThreads(workThreads),
      m_window(nullptr),
      m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_windowMade(false),
      m_exited(0) {
  // On allocation failure m_slotCount stays 0, so every slot method rejects every slot.
  if (!m_slots) return;
  m_slotCount = slotCount;
  for (unsigned i = 0; i < slotCount; ++i) {
    m_slots[i].record.flags = kCommandIoNotification;
    m_slots[i].record.socketId = static_cast<int>(i);
    m_slots[i].pending = 0;
    m_slots[i].armed = INVALID_SOCKET;
  }
}

IOThread::~IOThread() {
  if (m_ready) CloseHandle(m_ready);
}

Mutex& IOThread::LockOf(unsigned slot) { return m_locks[slot % kLockStripes]; }

bool IOThread::OnWorkThreadOf(int slot) const {
  return Dispatch::CurrentWorkThread() ==
         static_cast<int>(static_cast<unsigned>(slot) % m_workThreads);
}

bool IOThread::StartAndWaitReady() {
  if (!m_slots || !m_ready || !Start()) return false;
  WaitForSingleObject(m_ready, INFINITE);
  return m_windowMade;
}

void IOThread::Stop() {
  SendStopRequest();
  // WM_QUIT makes GetMessageW return 0. It is not posted once Entry has ended its loop, because
  // the window may already be destroyed by then.
  if (InterlockedCompareExchange(&m_exited, 0, 0) == 0 && m_window)
    PostMessageW(m_window, WM_QUIT, 0, 0);
  Join();
}

bool IOThread::CreateWindowOfThread() {
  OMBRA_ASSERT_THREAD(m_thread);
  HINSTANCE module = ThisModule();
  // The class name carries the current time in seconds, so instances created in different seconds
  // register distinct names.
  m_className = kWindowClassPrefix + std::to_wstring(static_cast<long long>(time(nullptr)));
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &AsyncWindowProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = m_className.c_str();
  if (!RegisterClassW(&windowClass)) return false;
  // Message-only: no broadcasts, so it neither shows up nor holds up a logoff.
  m_window = CreateWindowExW(0, m_className.c_str(), m_className.c_str(), 0, 0, 0, 0, 0,
                             HWND_MESSAGE, nullptr, module, nullptr);
  if (!m_window) {
    UnregisterClassW(m_className.c_str(), module);
    return false;
  }
  return true;
}

void IOThread::DestroyWindowOfThread() {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_window) return;
  DestroyWindow(m_window);
  UnregisterClassW(m_className.c_str(), ThisModule());
}

void IOThread::Entry() {
  m_windowMade = CreateWindowOfThread();
  // Set whether or not the window was made, so StartAndWaitReady never waits forever; it reads
  // m_windowMade only after this event.
  SetEvent(m_ready);
  if (!m_windowMade) {
    InterlockedExchange(&m_exited, 1);
    return;
  }
  MSG message;
  while (!IsStopRequested()) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    // Only notices for this window within the slot range pass; slot 3, for example, arrives as
    // WM_USER + 4.
    if (message.hwnd != m_window || message.message < WM_USER + 1 ||
        message.message >= WM_USER + 1 + m_slotCount)
      continue;
    OnSocketMessage(message.message - (WM_USER + 1), static_cast<SOCKET>(message.wParam),
                    message.lParam);
  }
  InterlockedExchange(&m_exited, 1);
  DestroyWindowOfThread();
}

void IOThread::OnSocketMessage(unsigned slot, SOCKET socket, LPARAM event) {
  OMBRA_ASSERT_THREAD(m_thread);
  Slot& target = m_slots[slot];
  int socketId = -1;
  {
    MutexLocker lock(&LockOf(slot));
    // A message left from a socket that was closed meanwhile (its handle may already
    // belong to another socket) must not touch anything.
    if (target.armed != socket || socket == INVALID_SOCKET) return;
    unsigned flags = kCommandIoNotification;
    if (WSAGETSELECTERROR(event))
      flags = kIoNotificationError;
    else {
      if (WSAGETSELECTEVENT(event) & FD_READ) flags |= kIoEventRead;
      if (WSAGETSELECTEVENT(event) & FD_CLOSE) flags |= kIoEventClose;
    }
    // Events gather in the slot until the work thread takes them; the queue holds
    // the record at most once, so a busy socket's notifications coalesce.
    InterlockedOr(&target.pending, static_cast<LONG>(flags));
    // The record's id is read under the lock because Arm may rewrite it; the post happens after
    // the lock is released.
    socketId = target.record.socketId;
  }
  // Uses the same modulo as OnWorkThreadOf, so the record reaches the work thread that owns the
  // socket: with 4 work threads, id 6 goes to thread 2.
  Dispatch::Post(static_cast<unsigned>(socketId) % m_workThreads, &target.record);
}

bool IOThread::Arm(int slot, int socketId, SOCKET socket) {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return false;
  OMBRA_ASSERT_OWNER_THREAD(OnWorkThreadOf(slot), "a socket's slot");
  Slot& target = m_slots[slot];
  MutexLocker lock(&LockOf(static_cast<unsigned>(slot)));
  target.record.socketId = socketId;
  // armed is set before WSAAsyncSelect, and the lock makes OnSocketMessage wait until Arm returns,
  // so a notice arriving right after the platform accepts is not discarded.
  target.armed = socket;
  if (WSAAsyncSelect(socket, m_window, WM_USER + 1 + slot, FD_READ | FD_CLOSE) != 0) {
    target.armed = INVALID_SOCKET;
    return false;
  }
  return true;
}

void IOThread::Disarm(int slot, SOCKET socket) {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return;
  Slot& target = m_slots[slot];
  MutexLocker lock(&LockOf(static_cast<unsigned>(slot)));
  if (target.armed == socket) target.armed = INVALID_SOCKET;
  // Cancels the socket's notices whether or not it is the socket armed on the slot; a notice
  // already posted is then dropped by the armed check in OnSocketMessage.
  WSAAsyncSelect(socket, m_window, 0, 0);
}

bool IOThread::Mute(int slot, SOCKET socket) {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return false;
  OMBRA_ASSERT_OWNER_THREAD(OnWorkThreadOf(slot), "a socket's slot");
  Slot& target = m_slots[slot];
  MutexLocker lock(&LockOf(static_cast<unsigned>(slot)));
  // WSAAsyncSelect with no events stops new notices but leaves armed set, so notices already
  // posted still pass OnSocketMessage.
  return target.armed == socket && WSAAsyncSelect(socket, m_window, 0, 0) == 0;
}

unsigned IOThread::TakePending(int slot) {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return 0;
  OMBRA_ASSERT_OWNER_THREAD(OnWorkThreadOf(slot), "a socket's slot");
  // The exchange reads and clears in one step, so bits the IO thread ORs in just afterwards stay
  // for the next take.
  return static_cast<unsigned>(InterlockedExchange(&m_slots[slot].pending, 0));
}

bool IOThread::HasPending(int slot) const {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return false;
  OMBRA_ASSERT_OWNER_THREAD(OnWorkThreadOf(slot), "a socket's slot");
  return InterlockedCompareExchange(&m_slots[slot].pending, 0, 0) != 0;
}

void IOThread::AskAgainLater(int slot) {
  if (slot < 0 || static_cast<unsigned>(slot) >= m_slotCount) return;
  OMBRA_ASSERT_OWNER_THREAD(OnWorkThreadOf(slot), "a socket's slot");
  Slot& target = m_slots[slot];
  // ORed in rather than stored, so the next TakePending returns kIoAskAgain together with any
  // event that came in meanwhile.
  InterlockedOr(&target.pending, static_cast<LONG>(kCommandIoNotification | kIoAskAgain));
  // Our own queue: the push wakes nobody. A notification that came while the handler ran
  // has queued the record already; it too waits behind what the handler queued.
  Dispatch::PostLast(static_cast<unsigned>(target.record.socketId) % m_workThreads, &target.record);
}

bool IOThread::IsNotificationRecord(const CommandEvent* event) const {
  // Pooled records never carry this exact flag value; the slot records always do.
  return event && event->flags == kCommandIoNotification;
}
