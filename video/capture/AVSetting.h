// CAVSetting: the engine's settings, read from a private-profile file that the caller names
// in Init (section "AVSetting": "VideoDev" capture device index, "VideoIsLog" traces on).
// Owned by the device manager; used on the caller's thread.
#pragma once

#include <string>

class CAVSetting {
 public:
  static constexpr size_t kMaxPathLength = 255;

  // Keeps the path (a longer one is refused and the defaults stay) and reads the values.
  void Load(const char* path);
  // Reads the values again from the kept path.
  void Reload();
  // Writes "VideoDev" as a decimal number; false without a path or when writing fails.
  bool WriteVideoDev(int index);

  int VideoDev() const { return m_videoDev; }
  bool TracesOn() const { return m_videoIsLog != 0; }

 private:
  std::string m_path;
  int m_videoDev = 0;
  int m_videoIsLog = 0;
};
