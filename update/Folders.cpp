/*
 * Resolves the updater's program folder from the module's directory and a download folder under
 * %APPDATA%, falling back to Install below the program folder. It also provides small path,
 * file-existence and string conversion helpers.
 */
#include "update/Folders.h"

#include <windows.h>

#include "utility/Path.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

namespace {

constexpr DWORD kEnvironmentUnits = 512;

std::wstring ComputeDownloadDirectory() {
  wchar_t appData[kEnvironmentUnits] = {};
  // The call returns 0 when APPDATA is unset, and returns the needed size, terminator included,
  // when 512 units are too few; both cases fall back to the program folder.
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, kEnvironmentUnits);
  if (n > 0 && n < kEnvironmentUnits) return JoinPath(appData, L"Ombrahub\\Download");
  return JoinPath(GetProgramDirectory(), L"Install");
}

}  // namespace

const std::wstring& GetProgramDirectory() { return Utility::GetModuleDirectory().GetText(); }

const std::wstring& GetDownloadDirectory() {
  // Built on the first call only, so later APPDATA changes go unseen.
  static const std::wstring folder = ComputeDownloadDirectory();
  return folder;
}

UpdateFolders DefaultUpdateFolders() { return {GetProgramDirectory(), GetDownloadDirectory()}; }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  return Utility::CPath(folder).Combine(name).GetText();
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Utf8ToWideString(const char* text) {
  std::wstring out;
  if (!text || !Utility::Utf8ToWideString(text, out)) out.clear();
  return out;
}

std::wstring AnsiToWideString(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call, with no buffer, measures the output in the system ANSI code page; the second
  // call fills it.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
