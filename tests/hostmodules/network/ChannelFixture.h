// A fresh shared-memory channel of the real Network.dll for each test, named uniquely per
// process and test and telling Recorder; closed and released after the test. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace NetworkTests {

// A named manual-reset event that the hostile game opens by the channel's name and a suffix.
class TestEvent : public Client::Utility::CScopedHandle {
 public:
  explicit TestEvent(const std::wstring& name)
      : CScopedHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
};

template <class Recorder>
class ChannelFixture : public ::testing::Test {
 protected:
  // prefix keeps the names of one test program apart from another's.
  explicit ChannelFixture(const wchar_t* prefix) : m_prefix(prefix) {}

  void SetUp() override {
    ASSERT_NE(nullptr, module.Factory());
    channel = module.Factory()->CreateSharedMemory();
    ASSERT_NE(nullptr, channel);
    static int counter = 0;
    name = m_prefix + std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(++counter);
    channel->SetListener(&recorder);
  }
  void TearDown() override { Release(); }
  void Release() {
    if (channel) {
      channel->Close();
      module.Factory()->ReleaseSharedMemory(channel, 1);
    }
    channel = nullptr;
  }

  NetworkModule module;
  Client::Utility::ISharedMemory* channel = nullptr;
  Recorder recorder;
  std::wstring name;

 private:
  std::wstring m_prefix;
};

}  // namespace NetworkTests
}  // namespace Ombra
