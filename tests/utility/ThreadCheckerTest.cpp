/*
 * Checks that CThreadChecker binds to the first thread that calls IsCurrent, not the one that
 * built it, and that Detach frees it for the next thread. It also checks that a copy starts
 * unbound, and that OMBRA_ASSERT_THREAD kills the process on a thread that does not own the
 * checker.
 */
#include "utility/ThreadChecker.h"

#include <gtest/gtest.h>

#include <thread>

using Ombra::Client::Utility::CThreadChecker;

namespace {

bool IsCurrentOnOtherThread(const CThreadChecker& checker) {
  bool current = true;
  // The lambda writes current by reference, so the thread is joined before reading it. current
  // starts true, so only the checker can make it false.
  std::thread other([&] { current = checker.IsCurrent(); });
  other.join();
  return current;
}

TEST(ThreadChecker, BindsToTheFirstThreadThatAsksAndRefusesAnother) {
  CThreadChecker checker;
  EXPECT_TRUE(checker.IsCurrent());
  EXPECT_TRUE(checker.IsCurrent());
  EXPECT_FALSE(IsCurrentOnOtherThread(checker));
}

TEST(ThreadChecker, AnUnusedCheckerBindsToTheThreadThatUsesItNotTheOneThatMadeIt) {
  CThreadChecker checker;
  std::thread other([&] { EXPECT_TRUE(checker.IsCurrent()); });
  other.join();
  EXPECT_FALSE(checker.IsCurrent());
}

TEST(ThreadChecker, DetachLetsTheNextThreadBind) {
  CThreadChecker checker;
  ASSERT_TRUE(checker.IsCurrent());
  checker.Detach();
  EXPECT_TRUE(IsCurrentOnOtherThread(checker));
  EXPECT_FALSE(checker.IsCurrent());
}

TEST(ThreadChecker, ACopyBelongsToNoThreadYet) {
  CThreadChecker checker;
  std::thread other([&] { ASSERT_TRUE(checker.IsCurrent()); });
  other.join();
  // The original is bound to the finished thread, yet the copy binds to this one.
  const CThreadChecker copy(checker);
  EXPECT_TRUE(copy.IsCurrent());
}

}  // namespace

namespace {

// The test tree is built optimised, like the product; its thread checks must still run.
TEST(ThreadChecker, ChecksAreOnInTheTestTree) {
  CThreadChecker checker;
  std::thread other([&] { OMBRA_ASSERT_THREAD(checker); });
  other.join();
  EXPECT_DEATH(OMBRA_ASSERT_THREAD(checker), "called from a thread that does not own the object");
}

}  // namespace
