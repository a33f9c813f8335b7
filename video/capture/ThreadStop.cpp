/*
 * Retries a failed WM_QUIT post with 50 ms waits, 40 at most, leaving early if the thread ends;
 * then waits for it without limit.
 */
#include "video/capture/ThreadStop.h"

namespace {
constexpr int kPostAttempts = 40;
constexpr DWORD kPostRetryMs = 50;
}  // namespace

void StopMessageThread(Ombra::Client::Utility::CScopedHandle& thread, DWORD& threadId) {
  if (!thread.IsValid()) return;
  for (int attempt = 0; !PostThreadMessageW(threadId, WM_QUIT, 0, 0) && attempt < kPostAttempts;
       ++attempt) {
    if (WaitForSingleObject(thread.Get(), kPostRetryMs) == WAIT_OBJECT_0) break;
  }
  WaitForSingleObject(thread.Get(), INFINITE);
  thread.Close();
  threadId = 0;
}
