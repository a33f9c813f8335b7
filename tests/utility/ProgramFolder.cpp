/*
 * Runs a single child test case from a copy of this EXE and finds out whether it passed. The
 * parent names a marker file after the copy and puts that name in OMBRA_CHILD_MARKER before
 * launching it. The child detects the variable through IsChildRun and, at the end of a case with
 * no failures, creates the marker through ReportChildPassed. A pass needs a finished child, exit
 * code 0 and the marker, because a child that skips or matches no case also exits with 0.
 */
#include "tests/utility/ProgramFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LaunchProcess.h"
#include "tests/support/TempFolder.h"

namespace OmbraTest {

using Ombra::TestSupport::RemoveTree;

namespace {

const wchar_t kMarkerVariable[] = L"OMBRA_CHILD_MARKER";

std::wstring OwnExePath() {
  std::vector<wchar_t> name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  return std::wstring(name.data(), length);
}

}  // namespace

CProgramFolder::CProgramFolder(const wchar_t* tag) {
  wchar_t temp[MAX_PATH + 1] = {};
  // The temp path ends in a backslash, so the name is appended directly, and the tag and process
  // id keep each test's folder apart.
  GetTempPathW(MAX_PATH, temp);
  // Devanagari, Greek and CJK: no single ANSI code page holds all three.
  m_folder = std::wstring(temp) + L"ombra-\u0905\u03A9\u4E2D-" + tag + L"-" +
             std::to_wstring(GetCurrentProcessId());
  // Clears anything left from an earlier run before creating the folder.
  RemoveTree(m_folder);
  CreateDirectoryW(m_folder.c_str(), nullptr);
}

CProgramFolder::~CProgramFolder() { RemoveTree(m_folder); }

void CProgramFolder::WriteFile(const std::wstring& relative, const std::string& bytes) const {
  const size_t slash = relative.find_last_of(L'\\');
  if (slash != std::wstring::npos)
    Ombra::TestSupport::MakeFolders(m_folder, relative.substr(0, slash));
  ASSERT_TRUE(Ombra::TestSupport::WriteFileBytes(m_folder + L"\\" + relative, bytes));
}

bool CProgramFolder::Run(const char* testCase) const {
  return RunChildTest(m_folder + L"\\utility_child.exe", testCase);
}

bool RunChildTest(const std::wstring& exePath, const char* testCase) {
  if (!CopyFileW(OwnExePath().c_str(), exePath.c_str(), FALSE)) return false;
  const std::wstring marker = exePath + L".passed";
  // A stale marker is removed first so it cannot count as this run's pass.
  DeleteFileW(marker.c_str());
  SetEnvironmentVariableW(kMarkerVariable, marker.c_str());
  const Ombra::TestSupport::LaunchResult result =
      Ombra::TestSupport::LaunchTestCase(exePath, std::string("InProgramFolder.") + testCase);
  const bool passed = result.finished && result.exitCode == 0 &&
                      GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
  // Clearing the variable stops the parent from ever looking like a child.
  SetEnvironmentVariableW(kMarkerVariable, nullptr);
  DeleteFileW(marker.c_str());
  DeleteFileW(exePath.c_str());
  return passed;
}

// With no buffer the call returns the size it needs, which is 0 only when the variable is unset.
bool IsChildRun() { return GetEnvironmentVariableW(kMarkerVariable, nullptr, 0) > 0; }

void ReportChildPassed() {
  if (::testing::Test::HasFailure()) return;
  wchar_t marker[32768] = {};
  if (GetEnvironmentVariableW(kMarkerVariable, marker, 32768) == 0) return;
  HANDLE file =
      CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace OmbraTest
