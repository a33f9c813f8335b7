// A death test's child that never ran is started once more. GoogleTest starts a death test's
// child itself (the same program, told which case and which statement to run), so the restart
// rule of the test runner (StartMarker.h) does not reach it. Every death test of a test program
// is wrapped: its child is told where to write its start marker; a child that ended without it
// never reached the program's code, and it alone is started once more, and the log says so.
// A child that ran, whatever became of it, is judged as GoogleTest judges it; a child that never
// ran twice fails.
#pragma once

namespace Ombra {
namespace TestSupport {

// Wraps every death test of this program from now on. Called by the test main (TestMain.cpp),
// after InitGoogleTest and before the cases run.
void RestartDeathTestChildrenThatNeverRan();

}  // namespace TestSupport
}  // namespace Ombra
