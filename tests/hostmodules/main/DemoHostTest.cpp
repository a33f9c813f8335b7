// The demo Main.dll under the real launcher: it logs through Utility.dll, gets its deferred
// callback on the UI thread and ends the process with its exit code.
#include "tests/support/LaunchProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "utility/ScopedHandle.h"
#include "video/capture/NamedMutex.h"

using Ombra::TestSupport::TempFolder;

namespace {

class DemoHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Main.dll also imports the modules of its video and UI demo parts.
    for (const wchar_t* name : {L"Ombrahub.exe", L"Main.dll", L"Utility.dll", L"Camrill.dll",
                                L"Skinwork.dll", L"UiFramework.dll"})
      ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(name, program / name));
    SetEnvironmentVariableW(L"OMBRA_LOG_DIR", logs.Path().c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"OMBRA_LOG_DIR", nullptr); }
  std::string Log() const {
    std::string text;
    for (const auto& name : Ombra::TestSupport::FilesMatching(logs.Path(), L"Ombra-*.log"))
      text += Ombra::TestSupport::ReadFileBytes(logs / name);
    return text;
  }

  TempFolder program;
  TempFolder logs;
};

TEST_F(DemoHost, RunsToTheDeferredCallbackThenRefusesAnUnknownPart) {
  const auto result = Ombra::TestSupport::Launch(program / L"Ombrahub.exe", L"demo");
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(11u, result.exitCode);
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("command line \"demo\", show command 10")) << log;
  EXPECT_NE(std::string::npos, log.find("deferred callback arrived on the UI thread")) << log;
  EXPECT_NE(std::string::npos,
            log.find("unknown part \"demo\"; the parts are: room update channel ui video listview"))
      << log;
  EXPECT_NE(std::string::npos, log.find("demo finished; exit code 11 (no part, or an unknown part"))
      << log;
}

// A configuration file cut short: the demo names the file and says what the component's
// numbers mean, instead of a bare result code.
struct CutConfigCase {
  const wchar_t* file;
  const char* text;
  const wchar_t* part;
  std::vector<const char*> expected;
};
// The file names and part words are ASCII.
std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }
void PrintTo(const CutConfigCase& c, std::ostream* out) {
  *out << Ascii(c.file) << " cut short, part " << Ascii(c.part);
}

class DemoHostCutConfig : public DemoHost, public ::testing::WithParamInterface<CutConfigCase> {};

TEST_P(DemoHostCutConfig, NamesTheFileAndSaysWhatTheNumbersMean) {
  for (const wchar_t* name : {L"Network.dll", L"Room.dll", L"Update.dll"})
    ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(name, program / name));
  ASSERT_TRUE(CreateDirectoryW((program / L"Config").c_str(), nullptr));
  const CutConfigCase& cut = GetParam();
  ASSERT_TRUE(Ombra::TestSupport::WriteFileBytes(program / (std::wstring(L"Config\\") + cut.file),
                                                 cut.text));
  const auto result = Ombra::TestSupport::Launch(program / L"Ombrahub.exe", cut.part);
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_NE(0u, result.exitCode);
  const std::string log = Log();
  for (const char* expected : cut.expected) EXPECT_NE(std::string::npos, log.find(expected)) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DemoHostCutConfig,
    ::testing::Values(
        CutConfigCase{L"LogicServer.xml",
                      "<?xml version=\"1.0\"?>\n<Servers>\n  <Server ID=\"1\" IP=\"127.0",
                      L"room",
                      {"Config\\LogicServer.xml cannot be read",
                       "returned 5 (no connection to the hall, or the server is not in "
                       "Config\\LogicServer.xml)"}},
        CutConfigCase{L"Games.xml",
                      "<?xml version=\"1.0\"?>\n<Games>\n  <Game ID=\"7\" Na",
                      L"update",
                      {"Config\\Games.xml cannot be read",
                       "no status (the game is not in Config\\Games.xml)"}},
        // The room reads it only when it starts the demo game at a table.
        CutConfigCase{L"Games.xml",
                      "<?xml version=\"1.0\"?>\n<Games>\n  <Game ID=\"7\" Na",
                      L"room",
                      {"Config\\Games.xml cannot be read"}},
        CutConfigCase{L"LobbyConfig.xml",
                      "<?xml version=\"1.0\"?>\n<LobbyConfig>\n  <URLs><Upd",
                      L"update",
                      {"Config\\LobbyConfig.xml cannot be read"}}),
    [](const ::testing::TestParamInfo<CutConfigCase>& info) {
      const std::string file = Ascii(info.param.file);
      return file.substr(0, file.find('.')) + "_" + Ascii(info.param.part);
    });

// Another program of the capture engine, from construction to destruction: it takes the frame
// buffers' lock "UserBuffer" in turn with the others and holds it heldMs (ms) each time, so
// whoever asks for the lock right after one of its turns waits that long.
class CFrameLockHolder {
 public:
  explicit CFrameLockHolder(DWORD heldMs)
      : m_mutex(CreateMutexW(nullptr, FALSE, CamrillNames::kUserBufferMutex)),
        m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_thread([this, heldMs] {
          const HANDLE stopOrLock[] = {m_stop.Get(), m_mutex.Get()};
          for (;;) {
            const DWORD got = WaitForMultipleObjects(2, stopOrLock, FALSE, INFINITE);
            if (got != WAIT_OBJECT_0 + 1 && got != WAIT_ABANDONED_0 + 1) return;
            const bool stopped = WaitForSingleObject(m_stop.Get(), heldMs) == WAIT_OBJECT_0;
            ReleaseMutex(m_mutex.Get());
            if (stopped) return;
          }
        }) {}
  ~CFrameLockHolder() {
    SetEvent(m_stop.Get());
    m_thread.join();
  }
  CFrameLockHolder(const CFrameLockHolder&) = delete;
  CFrameLockHolder& operator=(const CFrameLockHolder&) = delete;

 private:
  Ombra::Client::Utility::CScopedHandle m_mutex;
  Ombra::Client::Utility::CScopedHandle m_stop;
  std::thread m_thread;
};

// The video part takes its frames under the frame buffers' lock, which every program of the
// capture engine shares. Another that holds it 1.5 s at a time, longer than the part's wait
// for it on an idle machine (1 s), cannot fail the part on a host whose hang guards are scaled
// to cover that: the wait is a hang guard like the demo's others.
TEST_F(DemoHost, TheVideoPartWaitsForTheFrameLockAsLongAsItsScaledGuard) {
  constexpr DWORD kHeldMs = 1500;
  // ms, idle; a hang guard (scaled): the run takes about 12 s, most of it waiting for turns.
  constexpr DWORD kRunGuardMs = 120000;
  ASSERT_TRUE(Ombra::TestSupport::CopyFromTestFolder(L"CaptureFramePeer.exe",
                                                     program / L"CaptureFramePeer.exe"));
  using Ombra::TestSupport::kTimeScaleVariable;
  // The host's scale, ten times the test's own: its wait for the lock then outlasts a turn.
  const std::wstring hostScale = std::to_wstring(
      std::min(10 * Ombra::TestSupport::TimeScale(), Ombra::TestSupport::kMaxTimeScale));
  wchar_t ownScale[16] = {};
  const bool ownScaleSet = GetEnvironmentVariableW(kTimeScaleVariable, ownScale, 16) != 0;
  SetEnvironmentVariableW(kTimeScaleVariable, hostScale.c_str());
  Ombra::TestSupport::LaunchResult result;
  {
    CFrameLockHolder holder(kHeldMs);
    result = Ombra::TestSupport::Launch(program / L"Ombrahub.exe", L"video", std::wstring(),
                                        Ombra::TestSupport::kNoShowCommand, kRunGuardMs);
  }
  SetEnvironmentVariableW(kTimeScaleVariable, ownScaleSet ? ownScale : nullptr);
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  const std::string log = Log();
  EXPECT_EQ(0u, result.exitCode) << log;
  EXPECT_NE(std::string::npos, log.find("part video passed")) << log;
}

TEST_F(DemoHost, WithoutUtilityDllExitsWithOne) {
  ASSERT_TRUE(DeleteFileW((program / L"Utility.dll").c_str()));
  const auto result = Ombra::TestSupport::Launch(program / L"Ombrahub.exe", L"");
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(1u, result.exitCode);
  EXPECT_EQ("", Log());
}

}  // namespace
