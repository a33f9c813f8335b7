// Programs that crash in ways the platform hides: Wine lets the first end with exit code 0,
// and the others would pass (the fault swallowed, or only the thread ended). The test runner
// must still count each as failed (CTest runs them with WILL_FAIL). The crashes are disabled,
// so that running this program by hand crashes nothing; CTest asks for each by name.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/MessagePump.h"

namespace {

int Recurse(int depth);
// Called through a pointer the compiler cannot see through, so that every level is a real
// frame of its own, as in a deep walk of a tree.
int (*volatile g_next)(int) = Recurse;

int Recurse(int depth) {
  volatile char frame[64];
  frame[depth % sizeof(frame)] = static_cast<char>(depth);
  return g_next(depth + 1) + frame[0];
}

int* volatile g_nowhere = nullptr;
// Set just before the fault: the call that faults has come.
volatile bool g_faulting = false;
// ms, idle: the hang guard of the wait for that call (scaled by OMBRA_TIME_SCALE).
constexpr DWORD kFaultWaitMs = 10000;

void Fault() {
  g_faulting = true;
  *g_nowhere = 1;
}

void CALLBACK FaultingTimer(HWND, UINT, UINT_PTR, DWORD) { Fault(); }

LRESULT CALLBACK FaultingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) Fault();
  return DefWindowProcW(window, message, wParam, lParam);
}

// Dispatches this thread's messages until the faulting call came (and, when the platform
// swallowed its fault, returned).
void PumpUntilTheFault() {
  Ombra::TestSupport::PumpUntil([] { return g_faulting; }, kFaultWaitMs);
}

DWORD WINAPI OutliveThread(void* thread) {
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  return 0;
}

}  // namespace

TEST(RunnerProbe, Passes) { SUCCEED(); }

// Wine ends only the overflowing thread; the process then ends with the exit code of the last
// thread, 0 here, and GoogleTest never prints its summary.
TEST(RunnerProbe, DISABLED_MainThreadStackOverflowWhileAWorkerRuns) {
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                              SYNCHRONIZE, FALSE, 0));
  HANDLE worker = CreateThread(nullptr, 0, OutliveThread, self, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_NE(Recurse(0), 0);
}

// DispatchMessage calls a timer callback inside a handler that swallows its faults.
TEST(RunnerProbe, DISABLED_FaultInATimerCallback) {
  ASSERT_NE(0u, SetTimer(nullptr, 0, 1, FaultingTimer));
  PumpUntilTheFault();
}

// A window procedure that another thread's SendMessage called: the fault is swallowed and
// SendMessage returns 0.
TEST(RunnerProbe, DISABLED_FaultInAWindowProcedureSentFromAnotherThread) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = FaultingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OmbraRunnerProbe";
  ASSERT_NE(0, RegisterClassW(&windowClass));
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  std::thread sender([window] { SendMessageW(window, WM_APP, 0, 0); });
  PumpUntilTheFault();
  sender.join();
}

// A stack overflow on a worker thread ends that thread only.
TEST(RunnerProbe, DISABLED_StackOverflowOnAWorker) {
  std::thread worker([] { Recurse(0); });
  worker.join();
}
