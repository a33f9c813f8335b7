/*
 * Checks how CPath normalises and joins text inside this process, then checks the program, config
 * and game folders by starting a copy of this EXE inside a temporary folder whose name no ANSI
 * code page can hold. Each ProgramFolderTest case writes a folder tree, stores the folder's path
 * in OMBRA_EXPECT_FOLDER and runs one DISABLED_ child case from the copy. The child compares what
 * the library finds with that variable and reports its pass through ReportChildPassed. The folder
 * cases need their own process because the module directory is kept once per process.
 */
#include "utility/Path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/utility/ProgramFolder.h"
#include "utility/XmlConfig.h"

using Ombra::Client::Utility::CCommonConfig;
using Ombra::Client::Utility::CGameConfig;
using Ombra::Client::Utility::CPath;
using Ombra::Client::Utility::GetConfigDirectory;
using Ombra::Client::Utility::GetGameDirectory;
using Ombra::Client::Utility::GetModuleDirectory;
using OmbraTest::CProgramFolder;

namespace {

TEST(Path, ConstructionNormalisesAndMarksValid) {
  // A default CPath is not valid and has empty text, while every path built from text below is
  // valid, even one built from an empty string.
  EXPECT_FALSE(CPath().IsValid());
  EXPECT_STREQ(CPath().GetString(), L"");

  struct Case {
    const wchar_t* text;
    const wchar_t* expected;
  };
  // A single trailing backslash is dropped, so a lone backslash becomes an empty but valid path.
  const Case cases[] = {
      {L"C:\\Games\\", L"C:\\Games"},
      {L"", L""},
      {L"C:\\a", L"C:\\a"},
      {L"C:\\a\\\\", L"C:\\a\\"},  // only one trailing backslash goes
      {L"\\", L""},
  };
  for (const Case& c : cases) {
    const CPath path(c.text);
    EXPECT_TRUE(path.IsValid()) << c.text;
    EXPECT_STREQ(path.GetString(), c.expected) << c.text;
  }
}

TEST(Path, CombineJoinsOneNameBelow) {
  struct Case {
    const wchar_t* name;
    const wchar_t* expected;
  };
  // A leading or trailing backslash on the name adds no second separator, an empty name leaves the
  // base text as it is, and inner backslashes are kept.
  const Case cases[] = {
      {L"b", L"C:\\a\\b"}, {L"\\b", L"C:\\a\\b"},     {L"b\\", L"C:\\a\\b"},
      {L"", L"C:\\a"},     {L"b\\c", L"C:\\a\\b\\c"},
  };
  const CPath base(L"C:\\a");
  for (const Case& c : cases) {
    const CPath joined = base.Combine(c.name);
    EXPECT_TRUE(joined.IsValid()) << c.name;
    EXPECT_STREQ(joined.GetString(), c.expected) << c.name;
  }
  // Combine returns a new path and leaves the base unchanged.
  EXPECT_STREQ(base.GetString(), L"C:\\a");
}

TEST(Path, CombineOnNotValidPathGivesNotValidPath) {
  // A not-valid path stays not valid: joining a name to a default path, or a null name to a valid
  // path, gives a not-valid path.
  const CPath joined = CPath().Combine(L"b");
  EXPECT_FALSE(joined.IsValid());
  EXPECT_STREQ(joined.GetString(), L"");
  EXPECT_FALSE(CPath(L"C:\\a").Combine(nullptr).IsValid());
}

TEST(Path, AssignAndCopyKeepTextAndValidity) {
  CPath path;
  // Assign normalises the text the same way the constructor does.
  path.Assign(L"D:\\x\\");
  EXPECT_TRUE(path.IsValid());
  EXPECT_STREQ(path.GetString(), L"D:\\x");
  CPath copy;
  copy = path;
  EXPECT_TRUE(copy.IsValid());
  EXPECT_STREQ(copy.GetString(), L"D:\\x");
  // Assigning a default path carries over its not-valid state.
  copy = CPath();
  EXPECT_FALSE(copy.IsValid());
}

// The folder tree that the child cases below read, beside their copy of this EXE.
const char kGamesXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Games>\n"
    "  <Game ID=\"32767\" Path=\"Max\"/>\n"
    "  <Game ID=\"65543\" Path=\"Wrapped\"/>\n"  // 0x10007: above the limit, not game 7
    "  <Game Path=\"NoId\"/>\n"
    "  <Game ID=\"7\" Path=\"Cards\"/>\n"
    "  <Game ID=\"7\" Path=\"Second\"/>\n"
    "  <Game ID=\"-65527\" Path=\"Negative\"/>\n"  // -0x10000 + 9: low 16 bits are 9
    "  <Game ID=\"12\" Path=\"\"/>\n"
    "  <Game ID=\"13\"/>\n"
    "  <Game ID=\"14\" Path=\"\xCE\x95\xCE\xBB\xCE\xBB\"/>\n"  // Greek, in UTF-8
    "  <Game ID=\"15\" Path=\"\xC3\x28\"/>\n"                  // not UTF-8
    "</Games>\n";

// Only the Cards, Negative and id 14 folders get a Game.xml, so the other listed paths name
// folders that are never created.
void WriteGameTree(const CProgramFolder& folder) {
  folder.WriteFile(L"Config\\Games.xml", kGamesXml);
  folder.WriteFile(L"Config\\LobbyConfig.xml",
                   "<LobbyConfig><Server Port=\"5000\"/></LobbyConfig>");
  folder.WriteFile(L"Games\\Cards\\Game.xml",
                   "<Game><GameConfig ExeFile=\"Client\\game.exe\"/></Game>");
  folder.WriteFile(L"Games\\Negative\\Game.xml", "<Game><GameConfig/></Game>");
  folder.WriteFile(L"Games\\\u0395\u03BB\u03BB\\Game.xml",
                   "<Game><GameConfig ExeFile=\"\\run.exe\"/></Game>");
}

// Reads the folder that the parent stored before it started this child; if the variable is unset
// the result is an empty string, so the comparisons fail instead of crashing.
std::wstring ExpectedFolder() {
  wchar_t folder[32768] = {};
  GetEnvironmentVariableW(L"OMBRA_EXPECT_FOLDER", folder, 32768);
  return folder;
}

// usedDefault is set when some character had no mapping in the ANSI code page and the default
// character took its place.
bool IsOutsideAnsiCodePage(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  char narrow[4096];
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof(narrow), nullptr, &usedDefault);
  return usedDefault != FALSE;
}

class ProgramFolderTest : public ::testing::Test {
 protected:
  // The assertion makes sure the child really runs from a path that only wide-character file calls
  // can reach. withTree is false only for the case that builds its own broken Config folder.
  void RunInFolder(const wchar_t* tag, const char* testCase, bool withTree = true) {
    CProgramFolder folder(tag);
    ASSERT_TRUE(IsOutsideAnsiCodePage(folder.Path()));
    if (withTree) WriteGameTree(folder);
    // This is set before Run starts the copy, and the child reads it through ExpectedFolder.
    SetEnvironmentVariableW(L"OMBRA_EXPECT_FOLDER", folder.Path().c_str());
    EXPECT_TRUE(folder.Run(testCase)) << testCase;
  }
};

TEST_F(ProgramFolderTest, FoldersComeFromTheProgramFile) {
  RunInFolder(L"dirs", "DISABLED_FoldersComeFromTheProgramFile");
}
TEST_F(ProgramFolderTest, GameDirectoryFollowsGamesXml) {
  RunInFolder(L"games", "DISABLED_GameDirectoryFollowsGamesXml");
}
TEST_F(ProgramFolderTest, ConfigFilesLoadFromNonAnsiFolder) {
  RunInFolder(L"config", "DISABLED_ConfigFilesLoadFromNonAnsiFolder");
}
TEST_F(ProgramFolderTest, MissingOrBrokenGamesXmlGivesNoGame) {
  RunInFolder(L"broken", "DISABLED_MissingOrBrokenGamesXmlGivesNoGame", false);
}

TEST(ProgramAtDriveRoot, FoldersAreDriveAndDriveConfig) {
  // With the copy at the drive root, the module directory must come out as "C:" with no trailing
  // backslash. The process id keeps the file name unique.
  const std::wstring exe = L"C:\\ombra-root-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  EXPECT_TRUE(OmbraTest::RunChildTest(exe, "DISABLED_ProgramAtDriveRoot"));
}

// ---- Child cases: run only in a copy of this EXE (see ProgramFolder.h). ----

#define CHILD_ONLY() \
  if (!OmbraTest::IsChildRun()) GTEST_SKIP() << "runs in its own program folder"

TEST(InProgramFolder, DISABLED_FoldersComeFromTheProgramFile) {
  CHILD_ONLY();
  const std::wstring folder = ExpectedFolder();
  // A reference is kept so that the address returned by the next call can be compared with it.
  const CPath& program = GetModuleDirectory();
  ASSERT_TRUE(program.IsValid());
  EXPECT_EQ(program.GetText(), folder);
  EXPECT_EQ(&GetModuleDirectory(), &program);  // cached, never recomputed
  ASSERT_TRUE(GetConfigDirectory().IsValid());
  EXPECT_EQ(GetConfigDirectory().GetText(), folder + L"\\Config");
  OmbraTest::ReportChildPassed();
}

TEST(InProgramFolder, DISABLED_ProgramAtDriveRoot) {
  CHILD_ONLY();
  EXPECT_STREQ(GetModuleDirectory().GetString(), L"C:");
  EXPECT_STREQ(GetConfigDirectory().GetString(), L"C:\\Config");
  OmbraTest::ReportChildPassed();
}

TEST(InProgramFolder, DISABLED_GameDirectoryFollowsGamesXml) {
  CHILD_ONLY();
  const std::wstring games = ExpectedFolder() + L"\\Games\\";
  struct Case {
    uint16_t id;
    const wchar_t* folder;
  };  // null: no game
  // The cases expect a folder only for the three ids whose listed folder holds a Game.xml. They
  // expect no folder for an empty or missing Path, a Path that is not UTF-8, an unlisted id, or
  // 32767, whose Max folder is never written.
  const Case cases[] = {
      {7, L"Cards"},  // first of two, and not shadowed by 0x10007
      {9, L"Negative"}, {14, L"\u0395\u03BB\u03BB"},
      {32767, nullptr}, {12, nullptr},
      {13, nullptr},    {15, nullptr},
      {99, nullptr},
  };
  for (const Case& c : cases) {
    const CPath folder = GetGameDirectory(c.id);
    if (c.folder == nullptr) {
      EXPECT_FALSE(folder.IsValid()) << c.id;
      // A not-valid result must also have empty text.
      EXPECT_STREQ(folder.GetString(), L"") << c.id;
    } else {
      EXPECT_TRUE(folder.IsValid()) << c.id;
      EXPECT_EQ(folder.GetText(), games + c.folder) << c.id;
    }
  }
  OmbraTest::ReportChildPassed();
}

TEST(InProgramFolder, DISABLED_ConfigFilesLoadFromNonAnsiFolder) {
  CHILD_ONLY();
  const std::wstring games = ExpectedFolder() + L"\\Games\\";

  // CCommonConfig loads the named file from the Config folder, and its text is that file's full
  // path.
  CCommonConfig lobby(L"LobbyConfig.xml");
  ASSERT_FALSE(lobby.Error()) << lobby.ErrorDesc();
  EXPECT_EQ(lobby.GetText(), ExpectedFolder() + L"\\Config\\LobbyConfig.xml");
  const TiXmlElement* server =
      TiXmlHandle(&lobby).FirstChild("LobbyConfig").FirstChild("Server").ToElement();
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->Attribute("Port"), "5000");

  // A missing file leaves the config in error with no parsed content.
  CCommonConfig missing(L"Missing.xml");
  EXPECT_TRUE(missing.Error());
  EXPECT_EQ(missing.FirstChild(), nullptr);

  struct Case {
    uint16_t id;
    const wchar_t* exe;
  };  // null: no program
  const Case cases[] = {
      {7, L"Cards\\Client\\game.exe"},
      {14, L"\u0395\u03BB\u03BB\\run.exe"},  // a leading backslash adds no second one
      {9, nullptr},                          // GameConfig without ExeFile
      {99, nullptr},                         // not listed
  };
  for (const Case& c : cases) {
    CGameConfig game(c.id);
    // The id is kept even when the game is not listed.
    EXPECT_EQ(game.GetGameId(), c.id);
    // The program path is the game's folder joined with its ExeFile attribute.
    const CPath exe = game.GetExeFile();
    if (c.exe == nullptr) {
      EXPECT_FALSE(exe.IsValid()) << c.id;
    } else {
      EXPECT_FALSE(game.Error()) << c.id;
      EXPECT_TRUE(exe.IsValid()) << c.id;
      EXPECT_EQ(exe.GetText(), games + c.exe) << c.id;
    }
  }
  // An unlisted game has empty path text and reports an error.
  CGameConfig unlisted(99);
  EXPECT_STREQ(unlisted.GetString(), L"");
  EXPECT_TRUE(unlisted.Error());
  OmbraTest::ReportChildPassed();
}

TEST(InProgramFolder, DISABLED_MissingOrBrokenGamesXmlGivesNoGame) {
  CHILD_ONLY();
  const std::wstring gamesXml = ExpectedFolder() + L"\\Config\\Games.xml";
  EXPECT_FALSE(GetGameDirectory(7).IsValid());  // no Config folder at all

  // Creates Config so that each broken text below can be written as Games.xml.
  CreateDirectoryW((ExpectedFolder() + L"\\Config").c_str(), nullptr);
  const char* const broken[] = {
      "<Games><Game ID=\"7\" Path=\"Cards\">",           // not well-formed
      "<Other><Game ID=\"7\" Path=\"Cards\"/></Other>",  // no Games element
      "<Games><Item ID=\"7\" Path=\"Cards\"/></Games>",  // no Game element
      "",
  };
  // 60,000 levels of nesting around a good entry: refused before the recursive parser runs.
  std::string deep = "<Games>";
  for (int i = 0; i < 60000; ++i) deep += "<G>";
  deep += "<Game ID=\"7\" Path=\"Cards\"/></Games>";
  std::vector<const char*> texts(std::begin(broken), std::end(broken));
  texts.push_back(deep.c_str());
  for (const char* text : texts) {
    // CREATE_ALWAYS truncates the file, so each text fully replaces the one before it, and the
    // empty string gives a zero-length file.
    HANDLE file = CreateFileW(gamesXml.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
    // Only the first 60 characters go into the failure message, so the very long nested text does
    // not flood it.
    EXPECT_FALSE(GetGameDirectory(7).IsValid()) << std::string(text).substr(0, 60);
  }
  OmbraTest::ReportChildPassed();
}

}  // namespace
