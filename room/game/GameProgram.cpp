#include "room/game/GameProgram.h"

#include <shellapi.h>

#include <cwchar>
#include <cwctype>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

namespace {

const wchar_t kChannelNameFormat[] = L"GL%04x%04x%04x%010d";
const wchar_t kProgramExtension[] = L".exe";

// The absolute form of path with "." and ".." resolved; empty on failure. Touches no file.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  return full;
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.c_str(), prefix.c_str(), prefix.size());
}

// The absolute form of a folder with one trailing backslash, so that a prefix test cannot
// take "Games2" for "Games"; empty on failure.
std::wstring FolderPrefix(const std::wstring& folder) {
  std::wstring full = FullPath(folder);
  if (!full.empty() && full.back() != L'\\') full += L'\\';
  return full;
}

}  // namespace

std::wstring BuildChannelName(int serverId, int roomId, uint16_t roomKind, int userId) {
  if (userId == kNoUserId) return std::wstring();
  wchar_t name[kChannelNameBufferSize] = {};
  const int kind = static_cast<int16_t>(roomKind);
  const int written = std::swprintf(name, kChannelNameBufferSize, kChannelNameFormat,
                                    static_cast<unsigned>(serverId), static_cast<unsigned>(roomId),
                                    static_cast<unsigned>(kind), userId);
  return written > 0 ? std::wstring(name, static_cast<size_t>(written)) : std::wstring();
}

std::wstring ResolveGameProgram(const Utility::CPath& gamesRoot,
                                const Utility::CPath& gameDirectory,
                                const Utility::CPath& exeFile) {
  if (!gamesRoot.IsValid() || !gameDirectory.IsValid() || !exeFile.IsValid()) return std::wstring();
  const std::wstring games = FolderPrefix(gamesRoot.GetText());
  const std::wstring folder = FolderPrefix(gameDirectory.GetText());
  const std::wstring program = FullPath(exeFile.GetText());
  // The game's folder lies below Games (its Path may not climb out), the program below it.
  if (games.empty() || folder.empty() || !StartsWithNoCase(folder, games) ||
      folder.size() == games.size() || !StartsWithNoCase(program, folder)) {
    return std::wstring();
  }
  // A file name of its own with the program extension; a colon after the drive names a
  // stream or a device, never a program file.
  const size_t extension = sizeof(kProgramExtension) / sizeof(wchar_t) - 1;
  if (program.size() <= folder.size() + extension ||
      !EqualNoCase(program.c_str() + program.size() - extension, kProgramExtension, extension) ||
      program.find(L':', folder.size()) != std::wstring::npos) {
    return std::wstring();
  }
  const DWORD attributes = GetFileAttributesW(program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::wstring();
  return program;
}

HANDLE LaunchGameProgram(const std::wstring& program, const std::wstring& directory,
                         const std::wstring& channelName) {
  if (program.empty() || channelName.empty()) return nullptr;
  // The name is made of letters and digits only; the quotes keep it one parameter anyway.
  const std::wstring parameters = L"\"" + channelName + L"\"";
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return nullptr;
  return info.hProcess;
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
