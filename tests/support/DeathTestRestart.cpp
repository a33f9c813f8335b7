// DeathTestRestart.h. GoogleTest makes each death test through a factory of its own
// implementation; the one hook for replacing it is a class that its implementation names as a
// friend (ReplaceDeathTestFactory), which GoogleTest's own tests use. So this file includes
// GoogleTest's internal header, of the same sources that the test programs are built with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "src/gtest-internal-inl.h"
#include "tests/support/DeathTestRestart.h"
#include "tests/support/StartMarker.h"

namespace testing {
namespace internal {

// GoogleTest's hook: a friend of UnitTestImpl.
class ReplaceDeathTestFactory {
 public:
  static void Install(std::unique_ptr<DeathTestFactory> factory) {
    GetUnitTestImpl()->death_test_factory_ = std::move(factory);
  }
};

}  // namespace internal
}  // namespace testing

namespace Ombra {
namespace TestSupport {

namespace {

using testing::internal::DeathTest;

// GoogleTest's death test, whose child is made once more when it never ran. In the child itself
// it only passes the calls on.
class RestartingDeathTest : public DeathTest {
 public:
  explicit RestartingDeathTest(DeathTest* test) : m_test(test) {}

  TestRole AssumeRole() override {
    m_marker.Arm();
    return m_test->AssumeRole();
  }
  int Wait() override {
    int status = m_test->Wait();
    if (m_marker.ChildRan()) return status;
    // GoogleTest captures the child's stderr from AssumeRole until Passed reads it; the capture
    // of a child that never ran ends here, so that the next start makes its own. What it holds
    // (the platform's lines, if any) says why the child never ran.
    const std::string said = testing::internal::GetCapturedStderr();
    std::printf("death test: the child ended with exit code %d, having said \"%s\": %s\n", status,
                said.c_str(), StartMarker::NeverRanNote());
    std::fflush(stdout);
    m_marker.Arm();
    m_test->AssumeRole();
    status = m_test->Wait();
    m_neverRan = !m_marker.ChildRan();
    if (m_neverRan) {
      std::printf("death test: the child never ran, twice (exit code %d)\n", status);
      std::fflush(stdout);
    }
    return status;
  }
  bool Passed(bool exitStatusOk) override { return m_test->Passed(exitStatusOk && !m_neverRan); }
  void Abort(AbortReason reason) override { m_test->Abort(reason); }

 private:
  std::unique_ptr<DeathTest> m_test;
  StartMarker m_marker;
  bool m_neverRan = false;
};

class RestartingFactory : public testing::internal::DeathTestFactory {
 public:
  bool Create(const char* statement, testing::Matcher<const std::string&> matcher, const char* file,
              int line, DeathTest** test) override {
    if (!m_default.Create(statement, std::move(matcher), file, line, test)) return false;
    if (*test != nullptr) *test = new RestartingDeathTest(*test);
    return true;
  }

 private:
  testing::internal::DefaultDeathTestFactory m_default;
};

}  // namespace

void RestartDeathTestChildrenThatNeverRan() {
  testing::internal::ReplaceDeathTestFactory::Install(std::make_unique<RestartingFactory>());
}

}  // namespace TestSupport
}  // namespace Ombra
