// The demo Main.dll under the real launcher: it logs through Utility.dll, gets its deferred
// callback on the UI thread and ends the process with its exit code.
#include "tests/launcher/LaunchProcess.h"

#include <gtest/gtest.h>

#include <string>

using OmbraTest::TempFolder;

namespace {

class DemoHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Main.dll also imports the modules of its video and UI demo parts.
    for (const wchar_t* name : {L"Ombrahub.exe", L"Main.dll", L"Utility.dll", L"Camrill.dll",
                                L"Skinwork.dll", L"UiFramework.dll"})
      ASSERT_TRUE(OmbraTest::CopyFromTestFolder(name, program / name));
    SetEnvironmentVariableW(L"OMBRA_LOG_DIR", logs.Path().c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"OMBRA_LOG_DIR", nullptr); }
  std::string Log() const {
    std::string text;
    for (const auto& name : OmbraTest::FilesMatching(logs.Path(), L"Ombra-*.log"))
      text += OmbraTest::ReadFileBytes(logs / name);
    return text;
  }

  TempFolder program;
  TempFolder logs;
};

TEST_F(DemoHost, RunsToTheDeferredCallbackAndExitsWithZero) {
  const auto result = OmbraTest::Launch(program / L"Ombrahub.exe", L"demo");
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(0u, result.exitCode);
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("command line \"demo\", show command 10")) << log;
  EXPECT_NE(std::string::npos, log.find("deferred callback arrived on the UI thread")) << log;
}

TEST_F(DemoHost, WithoutUtilityDllExitsWithOne) {
  ASSERT_TRUE(DeleteFileW((program / L"Utility.dll").c_str()));
  const auto result = OmbraTest::Launch(program / L"Ombrahub.exe", L"");
  ASSERT_TRUE(result.finished) << "start error " << result.startError;
  EXPECT_EQ(1u, result.exitCode);
  EXPECT_EQ("", Log());
}

}  // namespace
