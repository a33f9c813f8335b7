/*
 * Wraps the settings object and a fixed table of capture device names behind thread checks on the
 * owning thread. Name runs a fresh enumeration on each call, so its slot and bounds reflect the
 * current devices.
 */
#include "video/capture/VideoDeviceSettings.h"

#include <cstring>

#include "video/capture/CaptureDevices.h"

CVideoDeviceSettings::CVideoDeviceSettings() : m_count(0) {
  std::memset(m_names, 0, sizeof(m_names));
}

void CVideoDeviceSettings::Load(const char* path) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_settings.Load(path);
}

void CVideoDeviceSettings::Reload() {
  OMBRA_ASSERT_THREAD(m_thread);
  m_settings.Reload();
}

void CVideoDeviceSettings::WriteVideoDev(int index) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_settings.WriteVideoDev(index);
}

int CVideoDeviceSettings::Enumerate() {
  OMBRA_ASSERT_THREAD(m_thread);
  m_count = EnumerateCaptureDevices(m_names, kMaxDevices);
  return m_count;
}

char* CVideoDeviceSettings::Name(int index) {
  int count = Enumerate();
  // An index that was valid before a device went away now gives null.
  if (index < 0 || index >= count) return nullptr;
  return m_names[index];
}
