// Runs one test case of this EXE as a child process from a copy of the EXE placed in a
// program folder of its own, so that the program, configuration and game folders (cached
// per process) are the copy's. The child cases are DISABLED_ so that they run only there.
#pragma once

#include <string>

namespace OmbraTest {

// A fresh folder under the temp folder whose name holds characters outside every ANSI code
// page; removed with its tree on destruction.
class CProgramFolder {
 public:
  explicit CProgramFolder(const wchar_t* tag);
  ~CProgramFolder();

  const std::wstring& Path() const { return m_folder; }
  // Writes bytes to a file below the folder, creating its subfolders.
  void WriteFile(const std::wstring& relative, const std::string& bytes) const;
  // Copies this EXE into the folder and runs the test case there; true when it passed.
  bool Run(const char* testCase) const;

 private:
  std::wstring m_folder;
};

// Copies this EXE to exePath and runs the test case "InProgramFolder.<testCase>" in it;
// true when it exited with 0 and reported that it passed. The copy is deleted afterwards.
bool RunChildTest(const std::wstring& exePath, const char* testCase);

// In a child: true when the test case was started by RunChildTest. Child cases skip
// themselves otherwise.
bool IsChildRun();
// In a child: records that the case finished without failures (call last).
void ReportChildPassed();

}  // namespace OmbraTest
