// The restart of a death test's child that never ran (DeathTestRestart.h), with children that
// really vanish before their first line (VanishOnce.cpp) and children that run and die.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void VanishOnceImported();

namespace {

constexpr wchar_t kVanishVariable[] = L"OMBRA_VANISH_ONCE";
// Names a file into which each child that ran writes a line.
constexpr wchar_t kStartsVariable[] = L"OMBRA_DEATH_CHILD_STARTS";

// A file of this process's own in the temp folder, not there yet, named in the environment by
// variable. A death test's child runs the case's body too: it keeps what it inherited.
std::wstring FreshTempFile(const wchar_t* variable, const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path =
      std::wstring(temp) + L"ombra-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  if (!testing::internal::InDeathTestChild()) {
    DeleteFileW(path.c_str());
    SetEnvironmentVariableW(variable, path.c_str());
  }
  return path;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a child does: it counts its start (when asked), then dies saying why.
void DieSaying(const char* why) {
  wchar_t starts[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(kStartsVariable, starts, MAX_PATH);
  if (length != 0 && length < MAX_PATH) {
    if (FILE* file = _wfopen(starts, L"a")) {
      std::fputs("started\n", file);
      std::fclose(file);
    }
  }
  std::fprintf(stderr, "%s\n", why);
  std::fflush(stderr);
  std::abort();
}

int StartsCounted(const std::wstring& path) {
  int lines = 0;
  if (FILE* file = _wfopen(path.c_str(), L"r")) {
    char line[64];
    while (std::fgets(line, sizeof line, file)) ++lines;
    std::fclose(file);
  }
  return lines;
}

TEST(DeathTestRestart, AChildThatVanishedBeforeItsFirstLineIsStartedOnceMore) {
  VanishOnceImported();
  const std::wstring vanished = FreshTempFile(kVanishVariable, L"vanished");
  const std::wstring starts = FreshTempFile(kStartsVariable, L"starts");
  EXPECT_DEATH(DieSaying("the child ran"), "the child ran");
  SetEnvironmentVariableW(kVanishVariable, nullptr);
  SetEnvironmentVariableW(kStartsVariable, nullptr);
  EXPECT_TRUE(Exists(vanished)) << "no child vanished";
  EXPECT_EQ(1, StartsCounted(starts));
  DeleteFileW(vanished.c_str());
  DeleteFileW(starts.c_str());
}

TEST(DeathTestRestart, AChildThatRanAndDiedForAnotherReasonIsNotStartedAgain) {
  const std::wstring starts = FreshTempFile(kStartsVariable, L"starts");
  EXPECT_NONFATAL_FAILURE(EXPECT_DEATH(DieSaying("another reason"), "the expected reason"),
                          "died but not with expected error");
  SetEnvironmentVariableW(kStartsVariable, nullptr);
  EXPECT_EQ(1, StartsCounted(starts));
  DeleteFileW(starts.c_str());
}

}  // namespace
