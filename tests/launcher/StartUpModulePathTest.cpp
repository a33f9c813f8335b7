// Which path the launcher loads for a "-d" name, and the cut of its trace line.
#include "launcher/LauncherLog.h"
#include "launcher/StartUpModulePath.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

using Ombra::Client::Launcher::ChooseStartUpModule;
using Ombra::Client::Launcher::FormatLogLine;
using Ombra::Client::Launcher::kLogBufferLength;
using Ombra::Client::Launcher::ResolveInsideFolder;
using Ombra::Client::Utility::CPath;

namespace {

// A fixed folder; every accepted name must resolve below it.
const CPath kFolder(L"C:\\Program\\Ombra");

// A leading backslash counts as relative to the folder, forward slashes become backslashes, and
// "." or ".." steps that stay inside are collapsed.
TEST(StartUpModulePath, KeepsNamesInsideTheProgramFolder) {
  const std::vector<std::pair<std::wstring, std::wstring>> inside = {
      {L"Main.dll", L"C:\\Program\\Ombra\\Main.dll"},
      {L"\\modules\\Other.dll", L"C:\\Program\\Ombra\\modules\\Other.dll"},
      {L"modules/Other.dll", L"C:\\Program\\Ombra\\modules\\Other.dll"},
      {L".\\Main.dll", L"C:\\Program\\Ombra\\Main.dll"},
      {L"modules\\..\\Main.dll", L"C:\\Program\\Ombra\\Main.dll"},
  };
  for (const auto& c : inside) EXPECT_EQ(c.second, ResolveInsideFolder(kFolder, c.first.c_str()));
}

TEST(StartUpModulePath, RefusesNamesThatLeaveTheProgramFolder) {
  // All of these resolve to an empty string: empty names, ".." escapes, drive paths (including the
  // drive-relative "C:Main.dll"), UNC and device paths, stream colons, control characters and
  // wildcards.
  const wchar_t* const outside[] = {
      L"",
      L"..\\Main.dll",
      L"../Main.dll",
      L"modules\\..\\..\\Main.dll",
      L"..\\OmbraOther\\Main.dll",
      L"..",
      L"...",
      L"C:\\Windows\\Main.dll",
      L"C:Main.dll",
      L"\\\\server\\share\\Main.dll",
      L"//server/share/Main.dll",
      L"\\\\?\\C:\\Main.dll",
      L"\\\\.\\pipe\\x",
      L"Main.dll:stream",
      L"Main\x0001.dll",
      L"Ma*n.dll",
  };
  for (const wchar_t* name : outside)
    EXPECT_EQ(L"", ResolveInsideFolder(kFolder, name)) << ::testing::PrintToString(name);
  EXPECT_EQ(L"", ResolveInsideFolder(kFolder, nullptr));
  // A default CPath gives no folder, so even a plain name is refused.
  EXPECT_EQ(L"", ResolveInsideFolder(CPath(), L"Main.dll"));
}

TEST(StartUpModulePath, FirstLongerDashDArgumentNamesTheModule) {
  const wchar_t* argv[] = {L"C:\\Program\\Ombra\\Ombrahub.exe",
                           L"-d",
                           L"-x",
                           L"-Dno.dll",
                           L"-dfirst.dll",
                           L"-dsecond.dll"};
  // "-d" alone is skipped, "-x" and "-Dno.dll" do not match, and "-dfirst.dll" is the first match;
  // "-dsecond.dll" is never looked at.
  const auto chosen = ChooseStartUpModule(6, argv, kFolder);
  EXPECT_TRUE(chosen.fromArgument);
  EXPECT_EQ(L"C:\\Program\\Ombra\\first.dll", chosen.path);

  // An argc of 4 stops before "-dfirst.dll", so no argument matches and Main.dll in the folder is
  // used.
  const auto fallback = ChooseStartUpModule(4, argv, kFolder);
  EXPECT_FALSE(fallback.fromArgument);
  EXPECT_EQ(L"C:\\Program\\Ombra\\Main.dll", fallback.path);
}

// Packs the variadic arguments into the va_list form that FormatLogLine takes.
void Format(wchar_t (&buffer)[kLogBufferLength], const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatLogLine(buffer, format, arguments);
  va_end(arguments);
}

TEST(LauncherLog, FormatsAndCutsLongLinesToTheBuffer) {
  static wchar_t buffer[kLogBufferLength];
  Format(buffer, L"%ls %d", L"value", 42);
  EXPECT_STREQ(L"value 42", buffer);

  const std::wstring longText(kLogBufferLength + 500, L'x');
  Format(buffer, L"%ls", longText.c_str());
  // A text longer than the buffer is cut to kLogBufferLength - 1 characters, leaving room for the
  // terminator.
  EXPECT_EQ(kLogBufferLength - 1, std::wcslen(buffer));

  // A short line after the cut one shows that no leftover of the long text remains.
  Format(buffer, L"%ls", L"short again");
  EXPECT_STREQ(L"short again", buffer);
}

}  // namespace
