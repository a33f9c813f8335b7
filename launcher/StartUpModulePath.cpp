#include "launcher/StartUpModulePath.h"

#include "launcher/StartUpModule.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace Ombra {
namespace Client {
namespace Launcher {
namespace {

// "-d" plus at least one character.
constexpr std::size_t kMinModuleArgumentLength = 3;
constexpr std::size_t kModuleArgumentPrefixLength = 2;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Characters that no plain relative file name needs: the drive and stream colon, wildcards,
// quotes, pipes and control characters.
bool HasForbiddenCharacter(const wchar_t* text) {
  for (; *text != L'\0'; ++text)
    if (*text < 0x20 || std::wcschr(L":*?\"<>|", *text) != nullptr) return true;
  return false;
}

std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

bool StartsWithFolder(const std::wstring& path, std::wstring folder) {
  if (folder.empty()) return false;
  if (!IsSeparator(folder.back())) folder += L'\\';
  if (path.size() <= folder.size()) return false;
  return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring ResolveInsideFolder(const Utility::CPath& folder, const wchar_t* relative) {
  if (!folder.IsValid() || folder.IsEmpty() || relative == nullptr || *relative == L'\0')
    return std::wstring();
  if (HasForbiddenCharacter(relative)) return std::wstring();
  if (IsSeparator(relative[0]) && IsSeparator(relative[1])) return std::wstring();
  // The platform's own normalisation ("..", ".", trailing dots and blanks, device names)
  // decides what the loader would open; the result must still lie below the folder.
  const std::wstring base = FullPath(folder.GetText() + L"\\");
  const std::wstring full = FullPath(folder.Combine(relative).GetText());
  return StartsWithFolder(full, base) ? full : std::wstring();
}

StartUpModuleChoice ChooseStartUpModule(int argc, const wchar_t* const* argv,
                                        const Utility::CPath& programFolder) {
  StartUpModuleChoice choice;
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    const wchar_t* argument = argv[i];
    if (argument == nullptr || std::wcslen(argument) < kMinModuleArgumentLength) continue;
    if (argument[0] != L'-' || argument[1] != L'd') continue;
    choice.fromArgument = true;
    choice.path = ResolveInsideFolder(programFolder, argument + kModuleArgumentPrefixLength);
    return choice;
  }
  choice.path = programFolder.Combine(kDefaultStartUpModule).GetText();
  return choice;
}

}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra
