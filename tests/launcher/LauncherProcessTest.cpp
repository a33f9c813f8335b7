// Ombrahub.exe as a real process: which start-up module it loads, what it hands to it, the
// exit code, and its trace line, in program folders of its own.
#include "tests/support/LaunchProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Ombra::TestSupport::Launch;
using Ombra::TestSupport::LaunchResult;
using Ombra::TestSupport::TempFolder;

namespace {

// Text looked for in the Ombra-*.log files; in the cases below it appears whenever a "-d" argument
// carrying a name was taken, even one that is then refused, and never when Main.dll is used by
// default.
constexpr char kTraceLine[] = "GetStartUpModule break";

// One module file placed in the program folder: relative path and probe variant.
struct Placed {
  std::wstring path;
  // File copied from the test folder under the name in path; the variants differ in which exports
  // they have and what GetStartUpObject returns.
  std::wstring probe;  // ProbeFull.dll, ProbeNoDestroy.dll, ProbeNoGet.dll, ProbeNullObject.dll
};

// A program folder with Ombrahub.exe and Utility.dll, whose log goes to its own folder.
class ProgramFolder {
 public:
  // subfolder: a folder below the temporary one to hold the program (empty = none).
  explicit ProgramFolder(const std::wstring& subfolder = std::wstring()) {
    // With a subfolder the program lives in base\subfolder; otherwise root keeps its initial
    // value, base's own path.
    if (!subfolder.empty()) {
      base.MakeFolder(subfolder);
      root = base / subfolder;
    }
    EXPECT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"Ombrahub.exe", Program()));
    EXPECT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"Utility.dll", Path(L"Utility.dll")));
    // Sends the launcher's log to this fixture's own logs folder so Traced sees only this run; the
    // destructor clears the variable again so it does not leak into later tests.
    SetEnvironmentVariableW(L"OMBRA_LOG_DIR", LogFolder().c_str());
  }
  ~ProgramFolder() { SetEnvironmentVariableW(L"OMBRA_LOG_DIR", nullptr); }

  void Place(const Placed& module) {
    const std::size_t slash = module.path.find_last_of(L'\\');
    // CreateDirectoryW makes only the last folder, so module paths may be one level deep; its
    // failure when the folder already exists is ignored, as when two modules go into modules.
    if (slash != std::wstring::npos)
      CreateDirectoryW(Path(module.path.substr(0, slash)).c_str(), nullptr);
    EXPECT_TRUE(Ombra::TestSupport::CopyFromTestFolder(module.probe, Path(module.path)))
        << "placing " << Narrow(module.path);
  }
  std::wstring Path(const std::wstring& name) const { return root + L"\\" + name; }
  std::wstring Program() const { return Path(L"Ombrahub.exe"); }
  std::wstring LogFolder() const { return logs.Path(); }
  // The probe appends to probe.log in the program folder; an empty string means no probe module
  // was loaded from there.
  std::string ProbeReport() const { return Ombra::TestSupport::ReadFileBytes(Path(L"probe.log")); }
  // Scans every Ombra-*.log in the log folder, since the file name is not fixed.
  bool Traced() const {
    for (const auto& name : Ombra::TestSupport::FilesMatching(LogFolder(), L"Ombra-*.log"))
      if (Ombra::TestSupport::ReadFileBytes(LogFolder() + L"\\" + name).find(kTraceLine) !=
          std::string::npos)
        return true;
    return false;
  }
  // Keeps only the low byte of each character; used only to label failure messages.
  static std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
  }

  TempFolder base;
  // Initialised from base, which works because base is declared before root.
  std::wstring root = base.Path();
  TempFolder logs;
};

// report is the expected probe.log text, empty when nothing was loaded; traced is whether the
// trace line should appear.
struct LaunchCase {
  const char* name;
  std::vector<Placed> modules;
  std::wstring arguments;
  DWORD exitCode;
  std::string report;
  bool traced;
};

TEST(Launcher, RunsTheChosenStartUpModuleAndEndsWithItsResult) {
  // An escape target that must never be loaded: a probe beside the program folder.
  TempFolder outside;
  ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"ProbeFull.dll", outside / L"Other.dll"));
  // The last component of outside's path; the escaping cases build "..\<name>\Other.dll" from it
  // to reach the probe placed there.
  const std::wstring outsideName = outside.Path().substr(outside.Path().find_last_of(L'\\') + 1);

  const Placed main{L"Main.dll", L"ProbeFull.dll"};
  const Placed other{L"modules\\Other.dll", L"ProbeFull.dll"};
  // Lines written before Run: the probe's DllMain reports the module path relative to the program
  // folder, then GetStartUpObject reports "get".
  const std::string mainRun = "attach Main.dll\nget\n";
  const std::string otherRun = "attach modules\\Other.dll\nget\n";
  // show=10 is what the probe reports when Launch gets no show command. Refused "-d" names expect
  // exit 0 and an empty report: nothing is loaded, not even Main.dll. Without GetStartUpObject the
  // module is freed with no "get". A null object means Run is never called, so "exit=6" is not
  // returned. Without DestroyStartUpObject, Run's 7 is still the exit code but no "destroy" line
  // follows.
  const std::vector<LaunchCase> cases = {
      {"no argument",
       {main},
       L"",
       0,
       mainRun + "run cmd=[] show=10 instance=exe\ndestroy same\nfree\n",
       false},
      {"Run's result is the exit code",
       {main},
       L"exit=3",
       3,
       mainRun + "run cmd=[exit=3] show=10 instance=exe\ndestroy same\nfree\n",
       false},
      {"-d alone is ignored",
       {main, other},
       L"-d exit=4",
       4,
       mainRun + "run cmd=[-d exit=4] show=10 instance=exe\ndestroy same\nfree\n",
       false},
      {"-d names a module below the program folder",
       {main, other},
       L"-dmodules\\Other.dll exit=5",
       5,
       otherRun +
           "run cmd=[-dmodules\\Other.dll exit=5] show=10 instance=exe\ndestroy same\nfree\n",
       true},
      {"-d with a leading backslash",
       {main, other},
       L"-d\\modules\\Other.dll",
       0,
       otherRun + "run cmd=[-d\\modules\\Other.dll] show=10 instance=exe\ndestroy same\nfree\n",
       true},
      {"-d with a quoted path",
       {main, other},
       L"\"-dmodules\\Other.dll\"",
       0,
       otherRun + "run cmd=[\"-dmodules\\Other.dll\"] show=10 instance=exe\ndestroy same\nfree\n",
       true},
      {"the first -d wins",
       {main, other, {L"modules\\Second.dll", L"ProbeFull.dll"}},
       L"-dmodules\\Other.dll -dmodules\\Second.dll",
       0,
       otherRun + "run cmd=[-dmodules\\Other.dll -dmodules\\Second.dll] show=10 "
                  "instance=exe\ndestroy same\nfree\n",
       true},
      {"-D is not recognised",
       {main, other},
       L"-Dmodules\\Other.dll",
       0,
       mainRun + "run cmd=[-Dmodules\\Other.dll] show=10 instance=exe\ndestroy same\nfree\n",
       false},
      {"--d is not recognised",
       {main, other},
       L"--dmodules\\Other.dll",
       0,
       mainRun + "run cmd=[--dmodules\\Other.dll] show=10 instance=exe\ndestroy same\nfree\n",
       false},
      {"-d with .. inside the folder",
       {main, other},
       L"-dmodules\\..\\modules\\Other.dll",
       0,
       otherRun +
           "run cmd=[-dmodules\\..\\modules\\Other.dll] show=10 instance=exe\ndestroy same\nfree\n",
       true},
      {"-d escaping with ..", {main}, L"-d..\\" + outsideName + L"\\Other.dll", 0, "", true},
      {"-d escaping with ../", {main}, L"-d../" + outsideName + L"/Other.dll", 0, "", true},
      {"-d with a drive", {main}, L"-d" + outside.Path() + L"\\Other.dll", 0, "", true},
      {"-d with a UNC path", {main}, L"-d\\\\?\\" + outside.Path() + L"\\Other.dll", 0, "", true},
      {"-d with a server share", {main}, L"-d\\\\server\\share\\Other.dll", 0, "", true},
      {"-d with a device name", {main}, L"-dNUL", 0, "", true},
      {"-d naming a missing module", {main}, L"-dmissing.dll", 0, "", true},
      {"no Main.dll", {}, L"exit=6", 0, "", false},
      {"GetStartUpObject missing",
       {{L"Main.dll", L"ProbeNoGet.dll"}},
       L"exit=6",
       0,
       "attach Main.dll\nfree\n",
       false},
      {"GetStartUpObject gives null",
       {{L"Main.dll", L"ProbeNullObject.dll"}},
       L"exit=6",
       0,
       "attach Main.dll\nget\nfree\n",
       false},
      {"DestroyStartUpObject missing",
       {{L"Main.dll", L"ProbeNoDestroy.dll"}},
       L"exit=7",
       7,
       mainRun + "run cmd=[exit=7] show=10 instance=exe\nfree\n",
       false},
  };
  // Each case gets a fresh program folder and log folder, so one case's probe.log and trace cannot
  // satisfy the next.
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    for (const Placed& module : c.modules) folder.Place(module);
    const LaunchResult result = Launch(folder.Program(), c.arguments);
    // finished is false when the process could not be started or did not end; startError then says
    // why.
    ASSERT_TRUE(result.finished) << "start error " << result.startError;
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(c.report, folder.ProbeReport());
    EXPECT_EQ(c.traced, folder.Traced());
  }
  // No case may have loaded the probe placed outside the program folder.
  EXPECT_EQ("", Ombra::TestSupport::ReadFileBytes(outside / L"probe.log"));
}

TEST(Launcher, PassesTheShowCommandOfTheStartUpInformation) {
  ProgramFolder folder;
  folder.Place({L"Main.dll", L"ProbeFull.dll"});
  // SW_SHOWMINNOACTIVE is 7, so the report must show show=7 instead of the usual 10.
  const LaunchResult result = Launch(folder.Program(), L"", std::wstring(), SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ("attach Main.dll\nget\nrun cmd=[] show=7 instance=exe\ndestroy same\nfree\n",
            folder.ProbeReport());
}

TEST(Launcher, HandsOverTheCommandLineAfterAQuotedProgramNameWithBlanks) {
  ProgramFolder folder(L"Ombra Hall");
  folder.Place({L"Main.dll", L"ProbeFull.dll"});
  // The two leading blanks are expected to be dropped from cmd, while the two blanks between the
  // arguments are kept.
  const LaunchResult result = Launch(folder.Program(), L"  \"quoted arg\"  exit=2");
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(2u, result.exitCode);
  EXPECT_EQ(
      "attach Main.dll\nget\nrun cmd=[\"quoted arg\"  exit=2] show=10 instance=exe\ndestroy "
      "same\nfree\n",
      folder.ProbeReport());
}

TEST(Launcher, TakesItsModulesFromTheProgramFolderNotTheCurrentFolder) {
  // The current folder holds a Main.dll and a Utility.dll of its own; neither may be used.
  ProgramFolder folder;
  folder.Place({L"Main.dll", L"ProbeFull.dll"});
  // Without its own Utility.dll, the program folder lacks a module the program needs, and only the
  // current folder has one.
  ASSERT_TRUE(DeleteFileW(folder.Path(L"Utility.dll").c_str()));
  TempFolder current;
  ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"ProbeFull.dll", current / L"Main.dll"));
  ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"Utility.dll", current / L"Utility.dll"));
  ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"ProbeFull.dll", current / L"Other.dll"));

  // The third argument makes current the working folder of the launched program.
  const LaunchResult result = Launch(folder.Program(), L"-dOther.dll exit=8", current.Path());
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  // The expected result is an early end: exit 0 although "exit=8" is given, no module loaded, and
  // no trace line although a "-d" name is given.
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("", folder.ProbeReport());
  EXPECT_FALSE(folder.Traced());
}

}  // namespace
