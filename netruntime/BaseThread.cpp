/*
 * Runs a subclass's Entry on a native thread and records each started object in one process-wide
 * thread-local slot, so GetCurrent finds it from inside Entry. Stopping is cooperative:
 * SendStopRequest sets a flag that Entry can poll through IsStopRequested, and Join waits on the
 * thread handle. Initialize must run before Start for GetCurrent to work on the new thread. The
 * class also maps the caller's last platform error to the portable codes defined above.
 */
#include "netruntime/BaseThread.h"

namespace {

// Portable error codes of GetErrno.
const int kErrNone = 0;
const int kErrNotFound = 2;
const int kErrInterrupted = 4;
const int kErrTooManySockets = 24;
const int kErrWouldBlock = 11;
const int kErrInProgress = 1007;
const int kErrAddressInUse = 1004;
const int kErrAddressNotAvailable = 1009;
const int kErrConnectionLost = 32;
const int kErrOther = 1002;

}  // namespace

DWORD BaseThread::s_tlsIndex = TLS_OUT_OF_INDEXES;
void* BaseThread::s_mainThreadData = nullptr;

BaseThread::BaseThread()
    : m_stopRequested(0), m_joined(false), m_seqNo(0), m_thread(nullptr), m_data(nullptr) {}

BaseThread::~BaseThread() {
  if (m_thread) CloseHandle(m_thread);
}

// A copy starts as a fresh, unstarted object and takes no handle, so two objects never close the
// same one.
BaseThread::BaseThread(const BaseThread&) : BaseThread() {}

BaseThread& BaseThread::operator=(const BaseThread&) { return *this; }

DWORD WINAPI BaseThread::EntryRoutine(void* self) {
  BaseThread* thread = static_cast<BaseThread*>(self);
  // Without Initialize there is no slot, and GetCurrent answers null on this thread.
  if (s_tlsIndex != TLS_OUT_OF_INDEXES) TlsSetValue(s_tlsIndex, thread);
  try {
    thread->Entry();
  } catch (...) {
    // A thread routine must not let an exception end the process.
  }
  return 0;
}

bool BaseThread::Start() {
  // The handle is kept after the thread ends, so one object starts at most one thread.
  if (m_thread) return false;
  m_thread = CreateThread(nullptr, 0, &BaseThread::EntryRoutine, this, 0, nullptr);
  return m_thread != nullptr;
}

void BaseThread::Join() {
  m_joined = true;
  if (m_thread) WaitForSingleObject(m_thread, INFINITE);
}

void BaseThread::StopAndWaitForThread() {
  SendStopRequest();
  // A Join that has already run is not repeated.
  if (!m_joined) Join();
}

void BaseThread::SendStopRequest() { InterlockedExchange(&m_stopRequested, 1); }

bool BaseThread::IsStopRequested() {
  // Exchanging 0 for 0 changes nothing and returns the current value, so this is an interlocked
  // read.
  return InterlockedCompareExchange(&m_stopRequested, 0, 0) != 0;
}

void BaseThread::SetSeqNo(unsigned seqNo) { m_seqNo = seqNo; }

unsigned BaseThread::GetSeqNo() { return m_seqNo; }

void BaseThread::SetThreadData(void* data) { m_data = data; }

void* BaseThread::GetThreadData() { return m_data; }

HANDLE BaseThread::GetThreadID() { return m_thread; }

void BaseThread::Initialize() {
  if (s_tlsIndex == TLS_OUT_OF_INDEXES) s_tlsIndex = TlsAlloc();
}

void BaseThread::Destroy() {
  if (s_tlsIndex != TLS_OUT_OF_INDEXES) {
    TlsFree(s_tlsIndex);
    s_tlsIndex = TLS_OUT_OF_INDEXES;
  }
}

BaseThread* BaseThread::GetCurrent() {
  if (s_tlsIndex == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<BaseThread*>(TlsGetValue(s_tlsIndex));
}

unsigned long BaseThread::GetCurrentThreadID() { return ::GetCurrentThreadId(); }

void BaseThread::Sleep(unsigned ms) { ::Sleep(ms); }

void BaseThread::SetMainThreadData(void* data) { s_mainThreadData = data; }

void* BaseThread::GetMainThreadData() { return s_mainThreadData; }

int BaseThread::GetErrno() { return ErrnoFromPlatformError(GetLastError()); }

// For example, 10054 and 10053 both become 32, and an unlisted code such as 5 becomes 1002.
int BaseThread::ErrnoFromPlatformError(unsigned long error) {
  switch (error) {
    case 0:
      return kErrNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return kErrNotFound;
    case 10004:
      return kErrInterrupted;  // WSAEINTR
    case 10024:
      return kErrTooManySockets;  // WSAEMFILE
    case 10035:
      return kErrWouldBlock;  // WSAEWOULDBLOCK
    case 10036:
      return kErrInProgress;  // WSAEINPROGRESS
    case 10048:
      return kErrAddressInUse;  // WSAEADDRINUSE
    case 10049:
      return kErrAddressNotAvailable;  // WSAEADDRNOTAVAIL
    case 10052:                        // WSAENETRESET
    case 10053:                        // WSAECONNABORTED
    case 10054:
      return kErrConnectionLost;  // WSAECONNRESET
    default:
      return kErrOther;
  }
}
