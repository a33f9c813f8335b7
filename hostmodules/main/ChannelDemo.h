// CChannelDemo: the video-channel part of the demo host. Two channels of Talkcast.dll are
// cross-wired in this process through a loopback transporter; a frame-writer process feeds
// the capture engine's shared-memory source, whose frames reach channel 1 through the camera
// provider and travel as envelopes to channel 2. The written picture (channel 1's local
// image) and channel 2's remote picture are saved as PNG in the program folder and compared
// (PSNR). The demo host starts GDI+ around it. Made and run on the UI thread.
#pragma once

#include <string>

#include "hostmodules/main/DemoOutput.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Files the channel part writes into the program folder.
constexpr wchar_t kChannelWrittenPng[] = L"channel-written.png";
constexpr wchar_t kChannelRemotePng[] = L"channel-remote.png";
// The least PSNR (dB) of the remote picture against the written one that counts as shown.
constexpr double kChannelMinimumPsnr = 30.0;

class CChannelDemo final {
 public:
  explicit CChannelDemo(CDemoOutput& output) : m_output(output) {}
  CChannelDemo(const CChannelDemo&) = delete;
  CChannelDemo& operator=(const CChannelDemo&) = delete;

  // True when the remote picture arrived and matches the written one.
  bool Run();

 private:
  bool RunChannels();
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: " + text); }

  CDemoOutput& m_output;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
