// CVideoDemo: the capture-engine part of the demo host. Camrill.dll's engine runs with two
// users cross-wired through a loopback transport: the local user (kVideoLocalUser) sends its
// frames to the remote user (kVideoRemoteUser), and every datagram comes straight back as
// received from that user. A frame-writer process feeds the shared-memory source; the
// local user's frame (what was written) and the remote user's decoded frame are saved as PNG
// in the program folder and compared (PSNR). Made and run on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostmodules/main/DemoOutput.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

constexpr unsigned long kVideoLocalUser = 1001;
constexpr unsigned long kVideoRemoteUser = 2002;
// Files the video part writes into the program folder.
constexpr wchar_t kVideoWrittenPng[] = L"video-written.png";
constexpr wchar_t kVideoRemotePng[] = L"video-remote.png";
// The least PSNR (dB) of the remote frame against the written one that counts as shown.
constexpr double kVideoMinimumPsnr = 30.0;

// PSNR (dB) of one picture's bytes against another's: 99 when equal, 0 when the sizes differ.
double FramePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

class CVideoDemo final {
 public:
  explicit CVideoDemo(CDemoOutput& output) : m_output(output) {}
  CVideoDemo(const CVideoDemo&) = delete;
  CVideoDemo& operator=(const CVideoDemo&) = delete;

  // True when the remote user's frame arrived and matches the written one.
  bool Run();

 private:
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: " + text); }

  CDemoOutput& m_output;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
