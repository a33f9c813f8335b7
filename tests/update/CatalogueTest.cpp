/*
 * Tests the update catalogue: packing a ComponentVersion into one signed 64-bit number, the
 * readers for Version.xml, Games.xml and Game.xml, and CComponentVersionController, which is built
 * over a program folder and a download folder and answers status, package, dependency,
 * missing-file and download questions. The fixture writes XML into a temporary program folder and
 * creates its controller only on the first Controller() call. Each test must therefore write its
 * files before that call, or call Reload() or reset the controller afterwards. Table-driven tests
 * instead build a controller per row over a new download folder. The file ends with the checks on
 * which file names and server paths are accepted.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/HostileXml.h"
#include "tests/support/TempFolder.h"
#include "update/VersionController.h"

using Ombra::TestSupport::TempFolder;

namespace CatalogueTestCases {
using namespace Ombra::Client::Lobby::Update;

namespace {

// Casts each int to the width of its field, so callers pass values that already fit. Only Major,
// Minor, Build and Private are set here.
ComponentVersion V(int major, int minor, int build, int priv = 0) {
  ComponentVersion v;
  v.Major = static_cast<int8_t>(major);
  v.Minor = static_cast<int8_t>(minor);
  v.Build = static_cast<int16_t>(build);
  v.Private = static_cast<int8_t>(priv);
  return v;
}

// Builds one self-closing element with three version attributes; for example
// VersionAttributes("PromptVersion", 4) gives <PromptVersion Major="4" Minor="0" Build="0"/>.
std::string VersionAttributes(const char* element, int major, int minor = 0, int build = 0) {
  return std::string("<") + element + " Major=\"" + std::to_string(major) + "\" Minor=\"" +
         std::to_string(minor) + "\" Build=\"" + std::to_string(build) + "\"/>";
}

// A program folder with Config\Version.xml, Config\Games.xml and Games\<Path>\Game.xml.
class CatalogueFixture : public ::testing::Test {
 protected:
  // Writes the hall's Config\Version.xml with the given Major and Minor and no Build attribute.
  void Hall(int major, int minor = 0) {
    dir.Write(L"Config\\Version.xml",
              "<Version PathInServer=\"/hall/\" DisplayName=\"Hall\" InstallerName=\"hall.exe\" "
              "Major=\"" +
                  std::to_string(major) + "\" Minor=\"" + std::to_string(minor) + "\"/>");
  }
  // Wraps body in a Games root and overwrites any earlier Config\Games.xml.
  void Games(const std::string& body) {
    dir.Write(L"Config\\Games.xml", "<Games>" + body + "</Games>");
  }
  // Writes Games\<path>\Game.xml with a GameVersion element and a Files list; files is pasted
  // inside Files exactly as given.
  void Installed(const std::wstring& path, int major, int minor = 0,
                 const std::string& files = "") {
    dir.Write(L"Games\\" + path + L"\\Game.xml",
              "<Game>" + VersionAttributes("GameVersion", major, minor) + "<Files>" + files +
                  "</Files></Game>");
  }
  // Builds the controller over dir and dir\dl on the first call and returns that same object
  // afterwards, so XML written later is not seen until Reload() or controller.reset().
  CComponentVersionController& Controller() {
    if (!controller)
      controller =
          std::make_unique<CComponentVersionController>(UpdateFolders{dir.Path(), dir / L"dl"});
    return *controller;
  }

  // The program folder that every helper above writes into.
  TempFolder dir;
  // Stays null until Controller() first runs; tests reset it to force a new load.
  std::unique_ptr<CComponentVersionController> controller;
};

// A game of id 7 in folder Cards with the given prompt, permit and lobby versions (majors).
std::string Game7(int prompt, int permit, int lobby, const std::string& extra = "") {
  // LatestVersion is always major 9 and the installer is cards.exe; extra goes just before the
  // closing tag, which is where PartialPackage or Dependence lists are placed.
  return "<Game ID=\"7\" Path=\"Cards\" Name=\"Cards\" PathInServer=\"/cards/\" "
         "InstallerName=\"cards.exe\">" +
         VersionAttributes("LatestVersion", 9) + VersionAttributes("PromptVersion", prompt) +
         VersionAttributes("PermitedVersion", permit) + VersionAttributes("LobbyVersion", lobby) +
         extra + "</Game>";
}

}  // namespace

// Each part takes fixed decimal places: Major*100+Minor, then *10000+Build, then *100+Private. For
// V(1,2,3,4): 102, then 1020003, then 102000304. An overflowing part carries into the next one, so
// Minor 100 equals the next Major and Build 10000 equals the next Minor.
TEST(PackVersion, PacksInSigned64BitArithmetic) {
  const struct {
    ComponentVersion v;
    int64_t packed;
  } table[] = {
      {V(1, 2, 3, 4), ((1LL * 100 + 2) * 10000 + 3) * 100 + 4},
      {V(1, 100, 0), PackVersion(V(2, 0, 0))},
      {V(1, 2, 10000), PackVersion(V(1, 3, 0))},
      {V(-1, 0, 0), -1LL * 100 * 10000 * 100},
      {V(127, 127, 32767, 127), ((127LL * 100 + 127) * 10000 + 32767) * 100 + 127},
      {V(-128, -128, -32768, -128), ((-128LL * 100 - 128) * 10000 - 32768) * 100 - 128},
  };
  for (const auto& row : table) EXPECT_EQ(row.packed, PackVersion(row.v));
  // A null pointer packs to 0.
  EXPECT_EQ(0, PackVersion(nullptr));
  // 127*100*10000*100 is 12,700,000,000, which is above INT32_MAX.
  EXPECT_GT(PackVersion(V(127, 0, 0)), INT32_MAX);  // beyond 32 bits
}

// Attribute values are read leniently and cut to the field width, and an attribute that is missing
// reads as 0.
TEST(CatalogueReader, IntegerAttributesAreCutToTheirFieldWidth) {
  ComponentRecord hall;
  ASSERT_TRUE(ReadVersionXml(
      "<Version Major=\"300\" Minor=\"-1\" Build=\"70000\" Private=\"12abc\" "
      "DisplayName=\"A very long display name that goes on and on beyond sixty-three units...\"/>",
      hall));
  // Only the low 8 bits of 300 are kept: 300 - 256 = 44.
  EXPECT_EQ(44, hall.InstalledVersion.Major);
  EXPECT_EQ(-1, hall.InstalledVersion.Minor);
  EXPECT_EQ(static_cast<int16_t>(70000), hall.InstalledVersion.Build);
  // Only the leading digits of "12abc" are read, giving 12.
  EXPECT_EQ(12, hall.InstalledVersion.Private);
  EXPECT_EQ(0, hall.InstalledVersion.Type);  // absent reads 0
  // The display name is cut to 63 characters.
  EXPECT_EQ(63u, wcslen(hall.InstalledVersion.DisplayName));
}

// Each text must be refused by both readers: an empty text, an unclosed root, a foreign root,
// bytes that cannot start a document, and an unclosed nested element.
TEST(CatalogueReader, MalformedOrForeignDocumentsAreRefusedCleanly) {
  Catalogue catalogue;
  ComponentRecord entry;
  for (const char* text :
       {"", "<Games>", "<Other/>", "\xff\xfe<", "<Games><Game ID=\"1\"><Dependence>"}) {
    EXPECT_FALSE(ReadGamesXml(text, catalogue)) << text;
    EXPECT_FALSE(ReadGameXml(text, entry)) << text;
  }
  EXPECT_FALSE(ReadGamesXml(nullptr, catalogue));
  // A failed read adds nothing to the catalogue.
  EXPECT_TRUE(catalogue.empty());
}

// An element with no ID is skipped. The element's name is not checked, so <X> counts as a game.
// Only the first entry for an id is kept.
TEST(CatalogueReader, SkipsElementsWithoutIdAndKeepsTheFirstOfARepeatedId) {
  Catalogue catalogue;
  ASSERT_TRUE(ReadGamesXml(
      "<Games><Game Name=\"NoId\"/><X ID=\"4\" Name=\"First\"/><Game ID=\"4\" Name=\"Second\"/>"
      "<Game ID=\"65541\" Name=\"Wide\"/></Games>",
      catalogue));
  ASSERT_EQ(2u, catalogue.size());
  EXPECT_EQ(L"First", catalogue[4]->Name);
  // Ids are cut to 16 bits: 65541 - 65536 = 5.
  EXPECT_EQ(L"Wide", catalogue[5]->Name);  // 65541 cut to 16 bits
}

// With no Games.xml only id 0, the hall, is known; it has a built-in name and an empty path.
TEST_F(CatalogueFixture, WithoutGamesXmlOnlyTheHallIsListed) {
  // A hall of version 0 with a permitted version of 0 must update: status 8.
  EXPECT_EQ(kStatusLobbyTooOld, Controller().GetComponentInfo(0, nullptr));
  ComponentInfo info;
  Controller().GetComponentInfo(0, &info);
  EXPECT_EQ(L"Ombrahub游戏大厅", info.Name);
  EXPECT_TRUE(info.Path.empty());
  // Calls on an unknown id give -1, and CountMissingFiles gives 0.
  EXPECT_EQ(-1, Controller().GetStatus(7));
  EXPECT_EQ(-1, Controller().CheckVersion(7, nullptr));
  EXPECT_EQ(-1, Controller().MarkDownloaded(7, 0));
  EXPECT_EQ(0, Controller().CountMissingFiles(7));
}

// The rows show that an installed version at or below permit requires an update, and one at or
// below prompt only offers one. A lobby requirement above the hall's 5 adds the lobby status; row
// 4,3,1,6 then gives lobby-too-old alone, and a requirement equal to 5 does not.
TEST_F(CatalogueFixture, GameStatusesFollowTheVersionBoundaries) {
  // installed, prompt, permit, lobby requirement (majors); the hall is at 5.
  const struct {
    int installed, prompt, permit, lobby, status;
  } table[] = {
      {3, 2, 1, 0, kStatusCurrent},
      {3, 3, 1, 0, kStatusUpdateOffered},
      {3, 4, 3, 0, kStatusUpdateRequired},
      {3, 3, 1, 6, kStatusUpdateAndLobbyTooOld},
      {3, 3, 3, 6, kStatusUpdateAndLobbyTooOld},
      {4, 3, 1, 6, kStatusLobbyTooOld},
      {4, 3, 1, 5, kStatusCurrent},
  };
  for (const auto& row : table) {
    // Each row gets its own download folder and controller, so no row sees the state left by the
    // one before.
    TempFolder fresh;
    // Only Major is given, so the hall is 5.0.0.
    dir.Write(L"Config\\Version.xml", "<Version Major=\"5\"/>");
    Games(Game7(row.prompt, row.permit, row.lobby));
    Installed(L"Cards", row.installed);
    CComponentVersionController c({dir.Path(), fresh.Path()});
    EXPECT_EQ(row.status, c.GetComponentInfo(7, nullptr))
        << row.installed << " " << row.prompt << " " << row.permit << " " << row.lobby;
  }
}

// The hall's version comes from Version.xml and its prompt and permit from the id 0 entry in
// Games.xml. A hall equal to prompt is offered an update, and one equal to permit is too old.
TEST_F(CatalogueFixture, HallStatusUsesItsOwnVersionAndPermit) {
  const struct {
    int hall, prompt, permit, status;
  } table[] = {{5, 4, 3, kStatusCurrent},
               {5, 5, 3, kStatusLobbyUpdateOffered},
               {5, 6, 5, kStatusLobbyTooOld}};
  for (const auto& row : table) {
    TempFolder fresh;
    Hall(row.hall);
    Games("<Game ID=\"0\" Name=\"Hall\">" + VersionAttributes("PromptVersion", row.prompt) +
          VersionAttributes("PermitedVersion", row.permit) + "</Game>");
    CComponentVersionController c({dir.Path(), fresh.Path()});
    EXPECT_EQ(row.status, c.GetComponentInfo(0, nullptr)) << row.hall;
  }
}

// Permit is 2 and prompt is 4, and no Game.xml is installed.
TEST_F(CatalogueFixture, CheckVersionComparesWithPermitThenPrompt) {
  Games(Game7(4, 2, 0));
  // With no version passed and no installed Game.xml, an update is required.
  EXPECT_EQ(kStatusUpdateRequired, Controller().CheckVersion(7, nullptr));
  const ComponentVersion two = V(2, 0, 0), three = V(3, 0, 0), four = V(4, 0, 0),
                         five = V(4, 0, 0, 1);
  EXPECT_EQ(kStatusUpdateRequired, Controller().CheckVersion(7, &two));
  EXPECT_EQ(kStatusUpdateOffered, Controller().CheckVersion(7, &three));
  EXPECT_EQ(kStatusUpdateOffered, Controller().CheckVersion(7, &four));
  EXPECT_EQ(kStatusCurrent, Controller().CheckVersion(7, &five));
}

// The installed version is 3. Package 4 is above it, and of the two at 3 only the later, three-b,
// gets kPackageChosen; every other package gets 0.
TEST_F(CatalogueFixture,
       TheHighestPartialPackageNotAboveTheInstalledVersionIsChosenLaterWinningTies) {
  Games(Game7(9, 0, 0,
              "<PartialPackage>"
              "<P Major=\"-1\" InstallName=\"neg.pkg\"/>"
              "<P Major=\"2\" InstallName=\"two.pkg\"/>"
              "<P Major=\"3\" PathInServer=\"/p/\" InstallName=\"three-a.pkg\"/>"
              "<P Major=\"3\" PathInServer=\"/p/\" InstallName=\"three-b.pkg\"/>"
              "<P Major=\"4\" InstallName=\"four.pkg\"/>"
              "</PartialPackage>"));
  Installed(L"Cards", 3);
  const ComponentRecord* entry = Controller().Find(7);
  ASSERT_EQ(5u, entry->packages.size());
  for (const auto& p : entry->packages) {
    EXPECT_EQ(p.InstallName == L"three-b.pkg" ? kPackageChosen : 0u, p.flags)
        << p.InstallName.c_str();
  }
  Controller().Reload();  // chosen flags are recomputed, not accumulated
  // Index 2 is three-a and index 3 is three-b.
  EXPECT_EQ(0u, Controller().Find(7)->packages[2].flags);
  EXPECT_EQ(kPackageChosen, Controller().Find(7)->packages[3].flags);
}

// Only edges with Optional="true" are followed; "false" and a missing attribute are skipped, and
// id 0 is never listed. From 1 the walk reaches 2, skips 1 from 2's list because it was already
// seen, and then reaches 5.
TEST_F(CatalogueFixture, DependenciesFollowOnlyOptionalTrueAndNeverListTheHall) {
  Games(
      "<Game ID=\"1\"><Dependence><D ID=\"2\" Optional=\"true\"/><D ID=\"3\" Optional=\"false\"/>"
      "<D ID=\"4\"/><D ID=\"0\" Optional=\"true\"/></Dependence></Game>"
      "<Game ID=\"2\"><Dependence><D ID=\"1\" Optional=\"true\"/><D ID=\"5\" "
      "Optional=\"true\"/></Dependence></Game>"
      "<Game ID=\"5\"/>");
  std::vector<short> out;
  Controller().GetDependencies(1, &out);
  EXPECT_EQ((std::vector<short>{2, 5}), out);
  Controller().GetDependencies(1, &out);
  // The output vector is appended to, not cleared.
  EXPECT_EQ((std::vector<short>{2, 5, 2, 5}), out);  // appended again
  out.clear();
  Controller().GetDependents(5, &out);
  // 2 depends on 5 and 1 depends on 2, so the dependents are listed nearest first.
  EXPECT_EQ((std::vector<short>{2, 1}), out);
  out.clear();
  Controller().GetDependencies(99, &out);
  // An unknown id leaves the output untouched.
  EXPECT_TRUE(out.empty());
}

TEST_F(CatalogueFixture, ALongDependenceChainWithACycleIsWalkedInOrderOnce) {
  // 1 -> 2 -> ... -> 20000 -> 1: far deeper than a recursive walk's stack allows.
  static const int kLast = 20000;
  std::string body;
  for (int id = 1; id <= kLast; ++id) {
    const int next = id == kLast ? 1 : id + 1;
    body += "<Game ID=\"" + std::to_string(id) + "\"><Dependence><D ID=\"" + std::to_string(next) +
            "\" Optional=\"true\"/></Dependence></Game>";
  }
  Games(body);
  // Loads the catalogue here, on the test thread, so the worker thread only walks it.
  Controller();
  // Walked on a thread with a small stack, as a host's worker thread might have.
  struct Walk {
    CComponentVersionController* controller;
    std::vector<short> dependencies, dependents;
    static DWORD WINAPI Run(void* parameter) {
      Walk* walk = static_cast<Walk*>(parameter);
      walk->controller->GetDependencies(1, &walk->dependencies);
      walk->controller->GetDependents(kLast, &walk->dependents);
      return 0;
    }
  } walk{&Controller(), {}, {}};
  // With STACK_SIZE_PARAM_IS_A_RESERVATION the 64 KiB is the stack's whole reservation, not just
  // its first commit.
  HANDLE thread = CreateThread(nullptr, 64 * 1024, &Walk::Run, &walk,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(nullptr, thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  const std::vector<short>& out = walk.dependencies;
  // The start node is not listed even though the cycle leads back to it, which leaves 19,999
  // entries.
  ASSERT_EQ(static_cast<size_t>(kLast - 1), out.size());
  // The dependencies come out in chain order: out[i] is i + 2, from 2 up to 20000.
  for (int i = 0; i < kLast - 1; ++i) ASSERT_EQ(i + 2, out[i]) << i;
  ASSERT_EQ(static_cast<size_t>(kLast - 1), walk.dependents.size());
  // The dependents run 19999 down to 1; 20000 itself is reached through 1 but is not listed.
  for (int i = 0; i < kLast - 1; ++i) ASSERT_EQ(kLast - 1 - i, walk.dependents[i]) << i;
}

// Nested too deep, or with a component of 20,000 attributes.
TEST_F(CatalogueFixture, AGamesXmlBeyondTheLoadersLimitsListsOnlyTheHall) {
  std::string deep;
  // 60,000 opening tags, none of them closed, come before the game.
  for (int i = 0; i < 60000; ++i) deep += "<G>";
  const std::string game = "<Game ID=\"7\" Path=\"Cards\"";
  // Either body must make the whole Games.xml load fail: game 7 is absent, but the built-in hall
  // entry remains.
  for (const std::string& body :
       {deep + game + "/>",
        game + Ombra::TestSupport::ManyAttributes(Ombra::TestSupport::kAttributeFlood) + "/>"}) {
    Games(body);
    // Dropping the controller makes the next Controller() call read the Games.xml just written.
    controller.reset();
    EXPECT_EQ(nullptr, Controller().Find(7));
    EXPECT_NE(nullptr, Controller().Find(kLobbyId));
  }
}

TEST_F(CatalogueFixture, StatusFlagsTellWhetherTheLatestPackageIsDownloaded) {
  Games(Game7(9, 0, 0));
  Installed(L"Cards", 3);
  // Latest 9 is above the installed 3, and nothing is recorded as downloaded yet.
  EXPECT_EQ(kStatusUpdateOffered | kFlagNotDownloaded, Controller().GetStatus(7));
  // Only records the download; the flags below also depend on the file being present in dl.
  ASSERT_EQ(0, Controller().MarkDownloaded(7, kKindPartial));
  EXPECT_EQ(kStatusUpdateOffered, Controller().GetStatus(7));  // recorded but the file is gone
  // The file checked is the game's InstallerName inside the download folder.
  dir.Write(L"dl\\cards.exe", "MZ");
  EXPECT_EQ(kStatusUpdateOffered | kFlagDownloaded | kFlagPartialDownloaded,
            Controller().GetStatus(7));
  // The recorded version is the latest, major 9.
  EXPECT_EQ(9, Controller().GetDownloadedVersion(7).Major);
}

TEST_F(CatalogueFixture, ACurrentComponentGetsNoDownloadFlags) {
  Games(Game7(1, 0, 0));
  Installed(L"Cards", 3);
  // Prompt 1 is below the installed 3, so no download flag is added at all.
  EXPECT_EQ(kStatusCurrent, Controller().GetStatus(7));
}

TEST_F(CatalogueFixture, TheHistoryIsSavedWhenTheControllerGoesAndLoadedByTheNext) {
  Games(Game7(9, 0, 0));
  // The download folder must exist for the history to be saved.
  CreateDirectoryW((dir / L"dl").c_str(), nullptr);
  Controller().MarkDownloaded(7, kKindInstaller);
  // Destroying the controller writes dl\download.his, and the next Controller() call reads it
  // back.
  controller.reset();
  EXPECT_TRUE(dir.Exists(L"dl\\download.his"));
  EXPECT_EQ(9, Controller().GetDownloadedVersion(7).Major);
}

TEST_F(CatalogueFixture, MissingFilesAreCountedAndListed) {
  Games(Game7(9, 0, 0));
  Installed(L"Cards", 3, 0,
            "<F name=\"a.dll\"/><F name=\"\"/><F/><F name=\"Game.xml\"/><F name=\"b.dat\"/>");
  EXPECT_EQ(2, Controller().CountMissingFiles(7));
  // Missing names are kept in document order.
  EXPECT_EQ((std::vector<std::wstring>{L"a.dll", L"b.dat"}), Controller().Find(7)->missingFiles);
  dir.Write(L"Games\\Cards\\a.dll", "");
  // Each call checks the disk again.
  EXPECT_EQ(1, Controller().CountMissingFiles(7));
}

TEST_F(CatalogueFixture, ReloadRereadsInstalledVersions) {
  Games(Game7(3, 0, 0));
  Installed(L"Cards", 3);
  // Installed 3 equals prompt 3, so an update is offered.
  EXPECT_EQ(kStatusUpdateOffered, Controller().GetComponentInfo(7, nullptr));
  Installed(L"Cards", 4);
  // Reload rereads Game.xml, and 4 is above the prompt.
  Controller().Reload();
  EXPECT_EQ(kStatusCurrent, Controller().GetComponentInfo(7, nullptr));
}

// File names must be plain names: a separator, a drive, "..", a colon or an empty name is refused.
// Server paths may hold slashes and may be empty, but not "..", a drive, a leading "//" or a
// colon. A trailing dot is accepted only as a server path.
TEST(SafeNames, FileAndServerNamesThatWouldEscapeAreRefused) {
  const struct {
    const wchar_t* name;
    bool file;
    bool server;
  } table[] = {
      {L"cards.exe", true, true},
      {L"/games/cards/", false, true},
      {L"..\\evil.exe", false, false},
      {L"../evil.exe", false, false},
      {L"/a/../../b", false, false},
      {L"C:\\Windows\\x.exe", false, false},
      {L"//other.host/x", false, false},
      {L"..", false, false},
      {L"", false, true},
      {L"a:stream", false, false},
      {L"x.exe.", false, true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(row.file, IsSafeFileName(row.name)) << row.name;
    EXPECT_EQ(row.server, IsSafeServerPath(row.name)) << row.name;
  }
}

}  // namespace CatalogueTestCases
