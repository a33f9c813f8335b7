// CFrameWriter: the tests' frame writer (CaptureFramePeer.exe in the program folder) as the
// camera of a video part: a process of its own that writes one still picture into the capture
// engine's shared-memory source, frame after frame, from Start until Stop, so the part gets
// frames for as long as it waits for them however slowly it takes them. Owned by one demo
// part on the UI thread; the destructor ends a writer still running. The writer also ends by
// itself when no reader takes its frames for 15 s (the host gone).
#pragma once

#include <cstdint>
#include <string>

#include "hostmodules/main/DemoOutput.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

// A test's setting: the number of frames for which a video part stands still after it started
// the writer (dispatching nothing), as a host on a loaded machine, which takes its first
// pictures only after the writer wrote many. Unset or 0: none.
constexpr wchar_t kSlowHostFramesVariable[] = L"OMBRA_DEMO_SLOW_HOST_FRAMES";

class CFrameWriter final {
 public:
  // part: the word the part's lines begin with ("channel").
  CFrameWriter(CDemoOutput& output, const wchar_t* part) : m_output(output), m_part(part) {}
  ~CFrameWriter() { Stop(0); }
  CFrameWriter(const CFrameWriter&) = delete;
  CFrameWriter& operator=(const CFrameWriter&) = delete;

  // Starts the writer; false (and says so) when it did not start. With kSlowHostFramesVariable
  // set, returns only once the writer has written that many frames or ended, or waitMs passed.
  // Each waitMs is a hang guard, scaled by DemoGuardMs.
  bool Start(uint32_t waitMs);
  // Tells the writer to end and gives it up to waitMs, then ends it: once the engine has
  // stopped reading, nothing takes its frames, and a writer left behind would outlive the host
  // (and hold whatever output the host was started with).
  void Stop(uint32_t waitMs);

 private:
  void StandStill(uint32_t frames, uint32_t waitMs);
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: " + m_part + L": " + text); }

  CDemoOutput& m_output;
  const std::wstring m_part;
  Client::Utility::CScopedHandle m_stop;     // set: the writer ends
  Client::Utility::CScopedHandle m_process;  // the writer, while it runs
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
