// Proof that a test program reached its end. Its main (TestMain.cpp) writes the exit code it is
// about to return into the file named by the environment variable kEndMarkerVariable, once
// every case ran and GoogleTest printed its summary, before the program's teardown (static
// destructors, DLL detach). Wine's server ends a process with SIGKILL when the process is still
// there about half a second after its last thread ended, that is while its Unix side runs its
// exit handlers; on a loaded machine that kill can reach a program that already passed.
// tools/wine-run.in then takes the code in this file as the program's result. A kill with no
// such file (the program had not reached its end) fails as before; a teardown that faults ends
// with the fault's code (EndOnFault.cpp), and one that hangs meets CTest's limit.
// The variable is taken out of the environment before main, so that no child program (a case
// run in a program folder of its own, a death test's child) writes its parent's marker.
#pragma once

namespace Ombra {
namespace TestSupport {

// tools/wine-run.in looks for this name (UTF-16) in a program's file: a program that holds it
// writes the marker.
constexpr wchar_t kEndMarkerVariable[] = L"OMBRA_END_MARKER";

// Writes exitCode, in decimal, into the marker the runner named; nothing when it named none.
void MarkEnd(int exitCode);

}  // namespace TestSupport
}  // namespace Ombra
