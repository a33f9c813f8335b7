// A program that crashes in a way Wine lets end with exit code 0: the test runner must still
// count it as failed (CTest runs it with WILL_FAIL). The crash is disabled, so that running
// this program by hand crashes nothing; CTest asks for it by name.
#include <windows.h>

#include <gtest/gtest.h>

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
