// CThreadChecker: the debug check of a "one thread only" contract. A member of the class that
// makes the promise; it binds to the first thread that asks (so objects built at load time
// bind to the thread that really uses them) and OMBRA_ASSERT_THREAD checks, in debug builds and
// in builds with OMBRA_THREAD_CHECKS (the test tree), that every later call comes from that
// thread; a call from another thread ends the process with a line on stderr. Detach lets the next caller bind anew
// (an object handed over to another thread once). Costs one word; any thread may ask.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Ombra {
namespace Client {
namespace Utility {

class CThreadChecker {
 public:
  CThreadChecker() = default;
  // A copy belongs to no thread yet: copying the owner does not copy its thread.
  CThreadChecker(const CThreadChecker&) {}
  CThreadChecker& operator=(const CThreadChecker&) { return *this; }

  // True on the bound thread; the first call binds the calling thread.
  bool IsCurrent() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id bound;  // no thread
    return m_thread.compare_exchange_strong(bound, self) || bound == self;
  }
  // Forgets the bound thread; the next IsCurrent binds its caller.
  void Detach() { m_thread.store(std::thread::id()); }

 private:
  mutable std::atomic<std::thread::id> m_thread{std::thread::id()};
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra

namespace Ombra {
namespace Client {
namespace Utility {

// A broken thread contract is a fault of the program, not of its input: end at once.
[[noreturn]] inline void ThreadCheckFailed(const char* checker, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s: called from a thread that does not own the object\n", file, line,
               checker);
  std::fflush(stderr);
  std::abort();
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra

// Checks that the checker's object is used on its own thread; the query has no effect beyond
// binding a checker that was not bound yet. Release builds without OMBRA_THREAD_CHECKS skip it.
#if defined(NDEBUG) && !defined(OMBRA_THREAD_CHECKS)
#define OMBRA_ASSERT_THREAD(checker) static_cast<void>(0)
#else
#define OMBRA_ASSERT_THREAD(checker) \
  ((checker).IsCurrent()             \
       ? static_cast<void>(0)        \
       : ::Ombra::Client::Utility::ThreadCheckFailed(#checker, __FILE__, __LINE__))
#endif
