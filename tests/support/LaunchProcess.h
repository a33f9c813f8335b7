// Starts a program as a real child process and waits for its exit code (the launcher's and the
// demo host's tests, and test cases that run in a program folder of their own). A program
// folder for it is built in a temporary folder from files of the test's own folder.
#pragma once

#include "tests/support/HangGuard.h"
#include "tests/support/StartMarker.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace Ombra {
namespace TestSupport {

// ms, idle; a hang guard (scaled): a run takes about half a second.
constexpr DWORD kLaunchTimeoutMs = 30000;
constexpr int kNoShowCommand = -1;

struct LaunchResult {
  bool finished = false;
  DWORD exitCode = 0;
  DWORD startError = 0;  // GetLastError of a CreateProcessW that failed
};

// Copies a file of the test's program folder to `target`.
inline bool CopyFromTestFolder(const std::wstring& name, const std::wstring& target) {
  return CopyFileW((ExeFolder() + L"\\" + name).c_str(), target.c_str(), FALSE) != FALSE;
}

// Runs `"program" arguments` in currentFolder (empty = the program's folder) with the given
// show command in its start-up information (kNoShowCommand = none), and waits for it to end,
// at most the hang guard guardMs (ms, idle; scaled).
inline LaunchResult Launch(const std::wstring& program, const std::wstring& arguments,
                           std::wstring currentFolder = std::wstring(),
                           int showCommand = kNoShowCommand, DWORD guardMs = kLaunchTimeoutMs) {
  LaunchResult result;
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  if (currentFolder.empty()) currentFolder = program.substr(0, program.find_last_of(L'\\'));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (showCommand != kNoShowCommand) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
  }
  PROCESS_INFORMATION process = {};
  // Wine under load now and then refuses a process start; that start provably never ran, and
  // it alone is made once more, and the log says so. A program that started and then failed
  // is never started again, whatever its exit code (the rule of the test runner and the peer
  // programs' tests, tests/support/StartMarker.h; the product's programs write no marker).
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                       currentFolder.c_str(), &startup, &process))
      break;
    result.startError = GetLastError();
    if (attempt > 1) return result;
    std::printf("Launch: the start was refused (error %lu); starting it once more\n",
                static_cast<unsigned long>(result.startError));
    std::fflush(stdout);
  }
  result.startError = 0;
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, HangGuardMs(guardMs)) == WAIT_OBJECT_0)
    result.finished = GetExitCodeProcess(process.hProcess, &result.exitCode) != FALSE;
  else
    TerminateProcess(process.hProcess, 255);
  CloseHandle(process.hProcess);
  return result;
}

// Runs one GoogleTest case, which may be a DISABLED_ one, of a test program (usually a copy of
// the running one in a program folder of its own) and waits for it to end. It runs in this
// process's current folder, not in its program's, so that a case shows that it finds its files
// by its program's folder. The test programs write their start marker: a start that never
// reached the program's code (Wine under load now and then drops one) alone is made once more,
// and the log says so.
inline LaunchResult LaunchTestCase(const std::wstring& program, const std::string& testCase) {
  const std::wstring arguments = L"--gtest_also_run_disabled_tests --gtest_filter=" +
                                 std::wstring(testCase.begin(), testCase.end());
  wchar_t current[MAX_PATH * 4] = {};
  GetCurrentDirectoryW(MAX_PATH * 4, current);
  StartMarker marker;
  marker.Arm();
  LaunchResult result = Launch(program, arguments, current);
  if (result.finished && result.exitCode != 0 && !marker.ChildRan()) {
    std::printf("LaunchTestCase: %s\n", StartMarker::NeverRanNote());
    std::fflush(stdout);
    marker.Arm();
    result = Launch(program, arguments, current);
  }
  return result;
}

}  // namespace TestSupport
}  // namespace Ombra
