// CVideoDeviceSettings: the device manager's part for devices and settings: the settings file
// ("VideoDev", "VideoIsLog") and the table of capture device names with its count. Owned by
// the device manager. Thread: the caller's (the host's UI thread; checked with the thread checks);
// TracesOn and VideoDev are plain reads that other threads make too (written only by Load and
// Reload, before the threads that read them start or between their frames).
#pragma once

#include "utility/ThreadChecker.h"
#include "video/capture/AVSetting.h"

class CVideoDeviceSettings {
 public:
  static constexpr int kMaxDevices = 256;
  static constexpr int kDeviceNameBytes = 256;

  CVideoDeviceSettings();
  CVideoDeviceSettings(const CVideoDeviceSettings&) = delete;
  CVideoDeviceSettings& operator=(const CVideoDeviceSettings&) = delete;

  void Load(const char* path);
  void Reload();
  // "VideoDev" written for the next camera start.
  void WriteVideoDev(int index);
  int VideoDev() const { return m_settings.VideoDev(); }
  bool TracesOn() const { return m_settings.TracesOn(); }

  // Enumerates the capture devices again; their number.
  int Enumerate();
  // The count of the last enumeration.
  int Count() const { return m_count; }
  // The name slot of index after a new enumeration, or null past the last device.
  char* Name(int index);

 private:
  Ombra::Client::Utility::CThreadChecker m_thread;
  CAVSetting m_settings;
  char m_names[kMaxDevices][kDeviceNameBytes];
  int m_count;
};
