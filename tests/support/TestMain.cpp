// The main of every test program (ombra_test): GoogleTest's, with death test children that never
// ran started once more (DeathTestRestart.h), and then the end marker with the exit code
// (EndMarker.h), before the program's teardown.
#include <gtest/gtest.h>

#include "tests/support/DeathTestRestart.h"
#include "tests/support/EndMarker.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Ombra::TestSupport::RestartDeathTestChildrenThatNeverRan();
  const int result = RUN_ALL_TESTS();
  Ombra::TestSupport::MarkEnd(result);
  return result;
}
