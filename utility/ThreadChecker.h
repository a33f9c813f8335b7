// The checks of the program's thread contracts, and CThreadChecker, the check of a "one thread
// only" contract. One switch turns them all on: OMBRA_THREAD_CHECKS, which the test tree
// defines and debug builds imply. Without it (the shipped product) every check is compiled
// out. A broken contract is a fault of the program, not of its input: the process ends at
// once with a line on stderr (file:line: function: what: why), naming the entry that checked.
//
// CThreadChecker is a member of the class that makes the promise; it binds to the first thread
// that asks (so objects built at load time bind to the thread that really uses them; an owner
// bound to the thread that made it asks in its constructor), and OMBRA_ASSERT_THREAD checks
// that every later call comes from that thread. Detach lets the next caller bind anew (an
// object handed over to another thread once). Costs one word; any thread may ask.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if !defined(NDEBUG) && !defined(OMBRA_THREAD_CHECKS)
#define OMBRA_THREAD_CHECKS
#endif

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

// Ends the process: "file:line: function: what: why" on stderr, then abort.
[[noreturn]] inline void ThreadContractBroken(const char* file, int line, const char* function,
                                              const char* what, const char* why) {
  std::fprintf(stderr, "%s:%d: %s: %s: %s\n", file, line, function, what, why);
  std::fflush(stderr);
  std::abort();
}

constexpr char kNotTheOwnerThread[] = "called from a thread that does not own the object";

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra

#ifdef OMBRA_THREAD_CHECKS
// Checks that the checker's object is used on its own thread; the query has no effect beyond
// binding a checker that was not bound yet.
#define OMBRA_ASSERT_THREAD(checker) OMBRA_ASSERT_OWNER_THREAD((checker).IsCurrent(), #checker)
// Checks a thread contract that a checker does not hold, such as "the socket's work thread":
// isOwner is true on the thread that owns what the call touches; what names it.
#define OMBRA_ASSERT_OWNER_THREAD(isOwner, what)         \
  ((isOwner)                                             \
       ? static_cast<void>(0)                            \
       : ::Ombra::Client::Utility::ThreadContractBroken( \
             __FILE__, __LINE__, __func__, what, ::Ombra::Client::Utility::kNotTheOwnerThread))
#else
#define OMBRA_ASSERT_THREAD(checker) static_cast<void>(0)
#define OMBRA_ASSERT_OWNER_THREAD(isOwner, what) static_cast<void>(0)
#endif
