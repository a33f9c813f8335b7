/*
 * Reads the two integers of the AVSetting section through the Windows private-profile calls, from
 * the path that Load keeps; Reload and WriteVideoDev reuse that path.
 */
#include "video/capture/AVSetting.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kSection = "AVSetting";
constexpr const char* kVideoDevKey = "VideoDev";
constexpr const char* kVideoIsLogKey = "VideoIsLog";
}  // namespace

void CAVSetting::Load(const char* path) {
  m_path.clear();
  // A null or overlong path leaves m_path empty, so Reload keeps both values at 0 and
  // WriteVideoDev returns false.
  if (path != nullptr && std::strlen(path) <= kMaxPathLength) m_path = path;
  Reload();
}

void CAVSetting::Reload() {
  m_videoDev = 0;
  m_videoIsLog = 0;
  if (m_path.empty()) return;
  m_videoDev = static_cast<int>(GetPrivateProfileIntA(kSection, kVideoDevKey, 0, m_path.c_str()));
  m_videoIsLog =
      static_cast<int>(GetPrivateProfileIntA(kSection, kVideoIsLogKey, 0, m_path.c_str()));
}

bool CAVSetting::WriteVideoDev(int index) {
  if (m_path.empty()) return false;
  char value[16];
  // Sixteen bytes hold any int in decimal: -2147483648 is 11 characters plus the NUL.
  std::snprintf(value, sizeof(value), "%d", index);
  return WritePrivateProfileStringA(kSection, kVideoDevKey, value, m_path.c_str()) != FALSE;
}
