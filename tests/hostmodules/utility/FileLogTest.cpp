// The log object: where its folder comes from, and the lines it writes.
#include "hostmodules/utility/FileLog.h"
#include "tests/hostmodules/utility/UtilityDll.h"

#include <gtest/gtest.h>

#include <string>

using Ombra::Client::Utility::kMaxLogLineLength;
using Ombra::HostModules::UtilityModule::CFileLog;
using Ombra::HostModules::UtilityModule::kLogFolderVariable;
using Ombra::HostModules::UtilityModule::ResolveLogFolder;
using OmbraTest::TempFolder;

namespace {

// The one log file in the folder (empty when there is none or more than one).
std::string ReadLog(const std::wstring& folder) {
  // Only a folder holding exactly one matching file yields its bytes. A second file, such as a log
  // that failed to append and started anew, makes the result empty, so the caller's comparison
  // fails.
  const auto names = OmbraTest::FilesMatching(folder, L"Ombra-*.log");
  return names.size() == 1 ? OmbraTest::ReadFileBytes(folder + L"\\" + names[0]) : std::string();
}

// The texts of the log's lines, without their time and id prefix.
std::vector<std::string> Texts(const std::string& log) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < log.size()) {
    // Lines must end in CR LF. A tail without one is recorded as "<unterminated>" and ends the
    // walk, so a missing line end shows up as an extra text rather than passing silently.
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      texts.push_back("<unterminated>");
      break;
    }
    const std::string line = log.substr(start, end - start);
    // The text is whatever follows the first "] " of the line. A line without it becomes "<no
    // prefix>", so a line written without its time and id prefix fails the comparison.
    const std::size_t text = line.find("] ");
    texts.push_back(text == std::string::npos ? "<no prefix>" : line.substr(text + 2));
    start = end + 2;
  }
  return texts;
}

// Sets the log folder variable for this object's lifetime. Passing nullptr in the destructor
// deletes the variable, so later cases in the same process see it unset again.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const std::wstring& value) {
    SetEnvironmentVariableW(kLogFolderVariable, value.c_str());
  }
  ~EnvironmentVariable() { SetEnvironmentVariableW(kLogFolderVariable, nullptr); }
};

TEST(FileLog, WritesOneLinePerCallIntoANewFolder) {
  TempFolder root;
  // Neither level of "logs\today" exists yet, so the log has to create both folders before its
  // first line.
  const std::wstring folder = root / L"logs\\today";
  CFileLog log(folder);
  // Each written call returns 1. Expected texts: the trailing "\n" is dropped, the inner "\r\n"
  // becomes two spaces, and the wide characters arrive as UTF-8 bytes. The null call returns 0 and
  // adds no line, so exactly three lines remain.
  EXPECT_EQ(1, log.Log(L"GetStartUpModule break\n"));
  EXPECT_EQ(1, log.Log(L"two\r\nlines"));
  EXPECT_EQ(1, log.Log(L"\x4F60\x597D"));
  EXPECT_EQ(0, log.Log(nullptr));
  EXPECT_EQ((std::vector<std::string>{"GetStartUpModule break", "two  lines",
                                      "\xE4\xBD\xA0\xE5\xA5\xBD"}),
            Texts(ReadLog(folder)));
}

TEST(FileLog, CutsLinesToTheLongestLineText) {
  TempFolder root;
  CFileLog log(root.Path());
  // One hundred characters over the limit: the call still reports 1, and exactly kMaxLogLineLength
  // 'x' survive as the line text.
  const std::wstring longText(kMaxLogLineLength + 100, L'x');
  EXPECT_EQ(1, log.Log(longText.c_str()));
  const auto texts = Texts(ReadLog(root.Path()));
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(std::string(kMaxLogLineLength, 'x'), texts[0]);
}

TEST(FileLog, AppendsToTheFileOfAnEarlierLog) {
  TempFolder root;
  // Each temporary log is destroyed at the end of its statement. Because ReadLog demands a single
  // file, both lines being found proves the second log appended rather than creating another file.
  CFileLog(root.Path()).Log(L"first");
  CFileLog(root.Path()).Log(L"second");
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), Texts(ReadLog(root.Path())));
}

TEST(FileLog, FolderThatCannotBeMadeReportsFailure) {
  TempFolder root;
  // A plain file named "file" occupies the path, so "file\below" can never become a folder and the
  // write must report 0.
  ASSERT_TRUE(OmbraTest::WriteFileBytes(root / L"file", "x"));
  CFileLog log(root / L"file\\below");
  EXPECT_EQ(0, log.Log(L"lost"));
}

TEST(LogFolder, ComesFromVariableThenSettingThenDefault) {
  TempFolder program;
  // With neither the variable nor a config file present, the folder falls back to "Logs" beside
  // the program folder.
  EXPECT_EQ(program / L"Logs", ResolveLogFolder(program.Path()));

  program.MakeFolder(L"Config");
  ASSERT_TRUE(OmbraTest::WriteFileBytes(
      program / L"Config\\LobbyConfig.xml",
      "<LobbyConfig><Config><Log Folder=\"Trace\\Hall\"/></Config></LobbyConfig>"));
  // The relative Folder attribute of the Log element is joined onto the program folder.
  EXPECT_EQ(program / L"Trace\\Hall", ResolveLogFolder(program.Path()));

  {
    // Each block removes the variable on exit, so the two variable cases do not leak into each
    // other. An absolute value is used unchanged.
    EnvironmentVariable variable(L"Z:\\elsewhere\\logs");
    EXPECT_EQ(L"Z:\\elsewhere\\logs", ResolveLogFolder(program.Path()));
  }
  {
    // A relative value is taken below the program folder, just as the setting is.
    EnvironmentVariable variable(L"relative");
    EXPECT_EQ(program / L"relative", ResolveLogFolder(program.Path()));
  }
}

TEST(LogFolder, BrokenSettingFileGivesTheDefault) {
  TempFolder program;
  program.MakeFolder(L"Config");
  // The config file is cut off inside the attribute. Resolution does not fail but falls back to
  // the default, skipping the broken setting.
  ASSERT_TRUE(OmbraTest::WriteFileBytes(program / L"Config\\LobbyConfig.xml",
                                        "<LobbyConfig><Config><Log Folder="));
  EXPECT_EQ(program / L"Logs", ResolveLogFolder(program.Path()));
}

TEST(LogFolder, ExportedLogWritesWhereTheVariableSays) {
  TempFolder root;
  // The variable is set before the DLL's log object is obtained, and stays set until the end of
  // the case.
  EnvironmentVariable variable(root.Path());
  OmbraTest::UtilityDll dll;
  ASSERT_TRUE(dll.Complete());
  auto* log = dll.getLog();
  ASSERT_NE(nullptr, log);
  // A second call returns the same pointer, so the export hands out one shared object.
  EXPECT_EQ(log, dll.getLog());
  EXPECT_EQ(1, log->Log(L"through the export"));
  EXPECT_EQ((std::vector<std::string>{"through the export"}), Texts(ReadLog(root.Path())));
}

}  // namespace
