/*
 * Tests CComponentInstaller, the verification and elevation helpers and the policy reader against
 * real child processes started from a signed test image copied into a temporary download folder.
 * Each fixture test builds an InstallPolicy from the test data files, creates the installer with a
 * recording listener, calls Install, then pumps messages until a start report and one outcome have
 * arrived. The same image bytes behave differently under different file names (exit0, exit3,
 * exit4, wait<pid>). A '<name>.ran' file beside the copy is the proof that it ran.
 * WaitingInstaller holds a copy running through three named events.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "update/ComponentInstaller.h"

using Ombra::TestSupport::TempFolder;

namespace InstallerTestCases {
using namespace Ombra::Client::Lobby::Update;

namespace {

// ms, idle: the hang guard of a wait for an installer or its outcome (scaled by
// OMBRA_TIME_SCALE); a refused one is reported a second later.
constexpr DWORD kOutcomeWaitMs = 20000;

using Ombra::TestSupport::HangGuardMs;
using Ombra::TestSupport::PumpFor;
using Ombra::TestSupport::PumpUntil;

// A waiting installer of this process and its two events (see test_installer.cpp).
struct WaitingInstaller {
  // The image name carries this process's id, so test processes running at once get distinct event
  // names; all three events are manual-reset and start unsignalled.
  WaitingInstaller()
      : name(L"wait" + std::to_wstring(GetCurrentProcessId()) + L".exe"),
        running(CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-running-" + name).c_str())),
        quit(CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-quit-" + name).c_str())),
        done(CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-done-" + name).c_str())) {}
  // Releases a copy that is still running before the handles close: signals quit, then waits at
  // most the hang guard for done, so a test that fails early does not leave the child blocked.
  ~WaitingInstaller() {
    SetEvent(quit);
    WaitForSingleObject(done, HangGuardMs(kOutcomeWaitMs));
    CloseHandle(running);
    CloseHandle(quit);
    CloseHandle(done);
  }
  bool Started() const {
    return WaitForSingleObject(running, HangGuardMs(kOutcomeWaitMs)) == WAIT_OBJECT_0;
  }

  std::wstring name;
  HANDLE running;
  HANDLE quit;
  HANDLE done;
};

struct InstallEvent {
  std::string kind;
  short id;
  std::wstring path;
  int errorKind;
  int code;
  ULONGLONG at = GetTickCount64();  // when the report came (ms)
};

class RecordingInstallListener : public IComponentInstallEvent {
 public:
  void OnInstallStart(IComponentInstall*, short id, const wchar_t* path) override {
    Add({"start", id, path, 0, 0});
  }
  void OnInstallComplete(IComponentInstall*, short id, const wchar_t* path) override {
    Add({"complete", id, path, 0, 0});
  }
  void OnInstallError(IComponentInstall*, short id, const wchar_t* path, int kind,
                      int code) override {
    Add({"error", id, path, kind, code});
  }
  // Records first, then runs the hook, so a hook that reenters the installer finds its own report
  // already in events.
  void Add(InstallEvent e) {
    events.push_back(e);
    if (then) then(events.back());
  }
  // One installation yields one start and one outcome, so two reports mean it has finished; a test
  // that chains a second install waits for four.
  bool Ended() const { return events.size() >= 2; }

  std::vector<InstallEvent> events;
  std::function<void(const InstallEvent&)> then;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which SetUp
// turns into a failed assertion for the signed image.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class InstallerTest : public ::testing::Test {
 protected:
  // The policy must hold the download folder and the thumbprint before the installer is built from
  // it. The thumbprint file's last character is dropped and each byte is widened to wchar_t before
  // normalising.
  void SetUp() override {
    signedImage = ReadFile(L"signed-installer.exe");
    ASSERT_FALSE(signedImage.empty()) << "the signed test installer is missing";
    std::string thumb = ReadFile(L"publisher.thumbprint");
    policy.downloadFolder = downloads.Path();
    policy.publisherThumbprints.push_back(
        NormalizeThumbprint(std::wstring(thumb.begin(), thumb.end() - 1)));
    ASSERT_FALSE(policy.publisherThumbprints[0].empty());
    installer = std::make_unique<CComponentInstaller>(policy);
    installer->AddListener(&listener);
  }
  // A signed copy named name in the download folder; returns its full path.
  std::wstring Place(const std::wstring& name, const std::string& image = "") {
    // An empty image argument also selects the signed image.
    downloads.Write(name, image.empty() ? signedImage : image);
    return downloads / name;
  }
  // Install still returns 0 for a refused launch; the refusal arrives only as a start report
  // followed by a kInstallLaunchFailed error with code 0. The '.ran' name is the path with the
  // download folder and its separator stripped.
  void ExpectLaunchRefused(const std::wstring& path) {
    listener.events.clear();
    EXPECT_EQ(0, installer->Install(3, path.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs)) << path.c_str();
    ASSERT_EQ(2u, listener.events.size());
    EXPECT_EQ("start", listener.events[0].kind);
    EXPECT_EQ("error", listener.events[1].kind);
    // Reported like a failed launch, a second later: the start report comes before the
    // watcher's wait begins.
    EXPECT_GE(listener.events[1].at - listener.events[0].at, 900u);
    EXPECT_EQ(kInstallLaunchFailed, listener.events[1].errorKind);
    EXPECT_EQ(0, listener.events[1].code);
    EXPECT_FALSE(downloads.Exists(path.substr(downloads.Path().size() + 1) + L".ran")) << "it ran";
  }

  TempFolder downloads;
  std::string signedImage;
  InstallPolicy policy;
  RecordingInstallListener listener;
  std::unique_ptr<CComponentInstaller> installer;
};

}  // namespace

// NT 5 needs elevation only outside administrators, NT 6 and later always, NT 4 never, and a
// non-NT platform never, whatever the admin flag.
TEST(Elevation, VersionSixAlwaysAndVersionFiveOnlyOutsideAdministrators) {
  const struct {
    DWORD platform, major;
    bool admin, needed;
  } table[] = {
      {VER_PLATFORM_WIN32_NT, 5, true, false},  {VER_PLATFORM_WIN32_NT, 5, false, true},
      {VER_PLATFORM_WIN32_NT, 6, true, true},   {VER_PLATFORM_WIN32_NT, 10, false, true},
      {VER_PLATFORM_WIN32_NT, 4, false, false}, {VER_PLATFORM_WIN32_WINDOWS, 6, false, false},
  };
  for (const auto& row : table)
    EXPECT_EQ(row.needed, ElevationNeeded(row.platform, row.major, row.admin)) << row.major;
}

// Colon-separated lowercase hex comes back uppercase without colons, a four-digit value and a
// Publisher without the attribute are dropped, order is kept, and unparsable XML gives an empty
// list.
TEST(InstallPolicyReader, ThumbprintsAreReadNormalisedAndBadOnesDropped) {
  const InstallPolicy p = ReadInstallPolicy(
      "<LobbyConfig><Update>"
      "<Publisher Thumbprint=\"d5:f8:4e:73:37:5d:2f:4c:d4:23:8b:ab:8c:ec:6f:ff:14:94:53:69\"/>"
      "<Publisher Thumbprint=\"1234\"/><Publisher/>"
      "<Publisher Thumbprint=\"00112233445566778899AABBCCDDEEFF00112233\"/>"
      "</Update></LobbyConfig>",
      L"C:\\dl");
  EXPECT_EQ((std::vector<std::wstring>{L"D5F84E73375D2F4CD4238BAB8CEC6FFF14945369",
                                       L"00112233445566778899AABBCCDDEEFF00112233"}),
            p.publisherThumbprints);
  EXPECT_TRUE(ReadInstallPolicy("<broken", L"C:\\dl").publisherThumbprints.empty());
}

TEST_F(InstallerTest, ExitCodeZeroReportsStartThenCompleteWithTheSameIdAndPath) {
  const std::wstring path = Place(L"exit0.exe");
  EXPECT_EQ(0, installer->Install(7, path.c_str()));
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
  ASSERT_EQ(2u, listener.events.size());
  EXPECT_EQ("start", listener.events[0].kind);
  EXPECT_EQ("complete", listener.events[1].kind);
  for (const auto& e : listener.events) {
    EXPECT_EQ(7, e.id);
    EXPECT_EQ(path, e.path);
  }
  EXPECT_TRUE(downloads.Exists(L"exit0.exe.ran"));
}

TEST_F(InstallerTest, ANonzeroExitCodeIsReportedAsKindZeroWithTheCode) {
  const std::wstring path = Place(L"exit3.exe");
  installer->Install(7, path.c_str());
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
  ASSERT_EQ("error", listener.events[1].kind);
  EXPECT_EQ(kInstallExitCode, listener.events[1].errorKind);
  EXPECT_EQ(3, listener.events[1].code);
}

// A missing file, the .bat and .com extensions, an unsigned image, one from a publisher outside
// the policy, and the signed image with one flipped byte.
TEST_F(InstallerTest, InstallersThatFailTheChecksAreNeverRun) {
  ExpectLaunchRefused(downloads / L"missing.exe");
  ExpectLaunchRefused(Place(L"exit0.bat"));
  ExpectLaunchRefused(Place(L"exit0.com"));
  ExpectLaunchRefused(Place(L"unsigned-exit0.exe", ReadFile(L"unsigned-installer.exe")));
  ExpectLaunchRefused(Place(L"foreign-exit0.exe", ReadFile(L"foreign-installer.exe")));
  std::string tampered = signedImage;
  tampered[0x600] ^= 0x5A;  // inside the code, covered by the signature's digest
  ExpectLaunchRefused(Place(L"tampered-exit0.exe", tampered));
}

// The second path starts with the download folder's text but climbs through '..' into the other
// folder, so a plain prefix test of the text would accept it.
TEST_F(InstallerTest, APathOutsideTheDownloadFolderIsRefused) {
  TempFolder elsewhere;
  elsewhere.Write(L"exit0.exe", signedImage);
  ExpectLaunchRefused(elsewhere / L"exit0.exe");
  EXPECT_FALSE(elsewhere.Exists(L"exit0.exe.ran"));
  Place(L"exit0.exe");
  ExpectLaunchRefused(downloads / L"..\\" +
                      (elsewhere.Path().substr(elsewhere.Path().find_last_of(L'\\') + 1)) +
                      L"\\exit0.exe");
}

// While held is open, a writer that shares everything gets ERROR_SHARING_VIOLATION and a rename
// fails, so held denies write sharing; after Close a writer opens normally.
TEST_F(InstallerTest, ATrustedInstallerIsHeldAgainstWritesDuringTheCheck) {
  const std::wstring path = Place(L"exit0.exe");
  CHeldFile held;
  std::wstring full;
  ASSERT_EQ(InstallerVerdict::kTrusted, VerifyInstaller(path.c_str(), policy, held, full));
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
  held.Close();
  writer =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, writer);
  CloseHandle(writer);
}

// Cancel returns true while the child runs; no outcome arrives in 1.5 s, and none comes even after
// the child exits.
TEST_F(InstallerTest, CancelStopsWatchingWithoutAnEventAndTheInstallerKeepsRunning) {
  WaitingInstaller waiting;
  const std::wstring path = Place(waiting.name);
  installer->Install(2, path.c_str());
  ASSERT_TRUE(waiting.Started());
  EXPECT_TRUE(installer->Cancel());
  PumpFor(1500);
  ASSERT_EQ(1u, listener.events.size());
  EXPECT_EQ("start", listener.events[0].kind);
  // Still running: it has not seen the quit event yet. Then let it go.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(waiting.done, 0));
  SetEvent(waiting.quit);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiting.done, HangGuardMs(kOutcomeWaitMs)));
  PumpFor(300);
  EXPECT_EQ(1u, listener.events.size());
}

// While the first installer waits, a second Install returns kInstallRefusedBusy and its image does
// not run; the first still reports complete with id 1.
TEST_F(InstallerTest, ASecondInstallWhileOneIsAwaitedIsRefusedAndTheFirstStillReports) {
  WaitingInstaller waiting;
  const std::wstring first = Place(waiting.name);
  const std::wstring second = Place(L"exit0.exe");
  installer->Install(1, first.c_str());
  ASSERT_TRUE(waiting.Started());
  EXPECT_EQ(kInstallRefusedBusy, installer->Install(2, second.c_str()));
  SetEvent(waiting.quit);
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
  ASSERT_EQ(2u, listener.events.size());
  EXPECT_EQ(1, listener.events[1].id);
  EXPECT_EQ("complete", listener.events[1].kind);
  EXPECT_FALSE(downloads.Exists(L"exit0.exe.ran"));
}

// Install called inside the complete report returns 0, so the installer is free by then. The
// reports are start 8, complete 8, start 9, then error 9 with exit4's code 4.
TEST_F(InstallerTest, TheNextInstallationMayStartFromInsideTheOutcomeReport) {
  const std::wstring first = Place(L"exit0.exe");
  const std::wstring second = Place(L"exit4.exe");
  listener.then = [&](const InstallEvent& e) {
    if (e.kind == "complete") {
      EXPECT_EQ(0, installer->Install(9, second.c_str()));
    }
  };
  installer->Install(8, first.c_str());
  ASSERT_TRUE(PumpUntil([&] { return listener.events.size() >= 4; }, kOutcomeWaitMs));
  EXPECT_EQ("error", listener.events[3].kind);
  EXPECT_EQ(4, listener.events[3].code);
  EXPECT_EQ(9, listener.events[3].id);
}

// later is registered after listener, so removing it inside listener's start report keeps it from
// both the start and the outcome.
TEST_F(InstallerTest, AListenerRemovedInsideStartIsNotCalled) {
  RecordingInstallListener later;
  installer->AddListener(&later);
  listener.then = [&](const InstallEvent& e) {
    if (e.kind == "start") installer->RemoveListener(&later);
  };
  const std::wstring path = Place(L"exit0.exe");
  installer->Install(7, path.c_str());
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
  EXPECT_TRUE(later.events.empty());
}

// The shell may start nothing of its own (a running instance takes the request over).
class HandlelessInstaller : public CComponentInstaller {
 public:
  using CComponentInstaller::CComponentInstaller;

 protected:
  HANDLE Launch(const std::wstring&) override { return nullptr; }
};

// With no handle to wait on, the outcome is an exit-code error with kUnknownExitCode, and the same
// object accepts the next Install.
TEST_F(InstallerTest, ALaunchWithoutAProcessHandleStillReportsAnOutcome) {
  HandlelessInstaller handleless(policy);
  handleless.AddListener(&listener);
  const std::wstring path = Place(L"exit0.exe");
  handleless.Install(5, path.c_str());
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
  ASSERT_EQ("error", listener.events[1].kind);
  EXPECT_EQ(kInstallExitCode, listener.events[1].errorKind);
  EXPECT_EQ(static_cast<int>(kUnknownExitCode), listener.events[1].code);
  listener.events.clear();
  EXPECT_EQ(0, handleless.Install(5, path.c_str()));  // and it is free for the next one
  ASSERT_TRUE(PumpUntil([&] { return listener.Ended(); }, kOutcomeWaitMs));
}

// Destroying the installer reports nothing more and leaves the child running; the WaitingInstaller
// destructor releases it at the end of the test.
TEST_F(InstallerTest, DestroyingWhileAnInstallerRunsLeavesItRunning) {
  WaitingInstaller waiting;
  const std::wstring path = Place(waiting.name);
  installer->Install(2, path.c_str());
  ASSERT_TRUE(waiting.Started());
  installer.reset();
  EXPECT_EQ(1u, listener.events.size());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(waiting.done, 0));  // still running
}

}  // namespace InstallerTestCases
