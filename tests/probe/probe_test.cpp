/*
 * Checks that the test host can create a Win32 window, and that a second thread's write under a
 * mutex is visible after join.
 */
#include <windows.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
TEST(Probe, WindowAndThread) {
  HWND w = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  std::mutex m;
  int x = 0;
  std::thread t([&] {
    std::lock_guard<std::mutex> l(m);
    x = 1;
  });
  t.join();
  EXPECT_EQ(x, 1);
  DestroyWindow(w);
}
