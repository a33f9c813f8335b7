// Proof that a started program ran. A test program or peer that links StartMarker.cpp creates,
// before its main runs, the file named by the environment variable kStartMarkerVariable. A
// start whose program ended without that file never reached the program's own code (Wine
// under load now and then drops a start): only such a start may be made once more. A program
// that wrote its marker and then failed, however quietly, has failed.
// StartMarker is the starting side: owned by whoever starts a child, used on one thread, one
// start at a time; the file goes with the object. tools/wine-run.in follows the same rule.
#pragma once

#include <windows.h>

#include <string>

namespace Ombra {
namespace TestSupport {

// tools/wine-run.in looks for this name (UTF-16) in a program's file: a program that holds
// it writes the marker.
constexpr wchar_t kStartMarkerVariable[] = L"OMBRA_START_MARKER";

class StartMarker {
 public:
  StartMarker() {
    static LONG counter = 0;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    m_path = std::wstring(folder) + L"ombra-started-" + std::to_wstring(GetCurrentProcessId()) +
             L"-" + std::to_wstring(InterlockedIncrement(&counter));
  }
  ~StartMarker() { DeleteFileW(m_path.c_str()); }
  StartMarker(const StartMarker&) = delete;
  StartMarker& operator=(const StartMarker&) = delete;

  // Before each start: no marker yet, and the child (which inherits this process's
  // environment) is told where to write it.
  void Arm() {
    DeleteFileW(m_path.c_str());
    SetEnvironmentVariableW(kStartMarkerVariable, m_path.c_str());
  }
  // After the child ended: true when it reached its own code.
  bool ChildRan() const { return GetFileAttributesW(m_path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The line for the log when a start that never ran is made once more.
  static const char* NeverRanNote() {
    return "the program never ran (it did not write its start marker); starting it once more";
  }

 private:
  std::wstring m_path;
};

}  // namespace TestSupport
}  // namespace Ombra
