// Linked into every test program (EndMarker.h).
#include <windows.h>

#include <string>

#include "tests/support/EndMarker.h"

namespace Ombra {
namespace TestSupport {

namespace {

// The marker's path, taken out of the environment before main.
std::wstring TakeEndMarkerPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(kEndMarkerVariable, path, MAX_PATH);
  SetEnvironmentVariableW(kEndMarkerVariable, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(path, length);
}

const std::wstring g_endMarker = TakeEndMarkerPath();

}  // namespace

void MarkEnd(int exitCode) {
  if (g_endMarker.empty()) return;
  HANDLE file = CreateFileW(g_endMarker.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = std::to_string(exitCode);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace TestSupport
}  // namespace Ombra
