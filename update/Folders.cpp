#include "update/Folders.h"

#include <windows.h>

#include <vector>

namespace Ombra::Client::Lobby::Update {

namespace {

constexpr DWORD kEnvironmentUnits = 512;
constexpr DWORD kModuleNameUnits = 1024;

std::wstring ComputeProgramDirectory() {
    std::vector<wchar_t> name(kModuleNameUnits, 0);
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), kModuleNameUnits);
    if (n == 0 || n >= kModuleNameUnits) return std::wstring();
    std::wstring path(name.data(), n);
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ComputeDownloadDirectory() {
    wchar_t appData[kEnvironmentUnits] = {};
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, kEnvironmentUnits);
    if (n > 0 && n < kEnvironmentUnits) return JoinPath(appData, L"Ombrahub\\Download");
    return JoinPath(GetProgramDirectory(), L"Install");
}

}  // namespace

const std::wstring& GetProgramDirectory() {
    static const std::wstring folder = ComputeProgramDirectory();
    return folder;
}

const std::wstring& GetDownloadDirectory() {
    static const std::wstring folder = ComputeDownloadDirectory();
    return folder;
}

UpdateFolders DefaultUpdateFolders() { return {GetProgramDirectory(), GetDownloadDirectory()}; }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    if (name.empty() || name[0] != L'\\') path += L'\\';
    path += name;
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {
std::wstring ToWide(UINT codePage, DWORD flags, const char* text, int length) {
    if (!text || length == 0) return std::wstring();
    const int n = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text, length, out.data(), n);
    if (length < 0 && !out.empty()) out.pop_back();  // the terminator
    return out;
}
}  // namespace

std::wstring Utf8ToWideString(const char* text) { return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1); }

std::wstring AnsiToWideString(const std::string& text) {
    return ToWide(CP_ACP, 0, text.data(), static_cast<int>(text.size()));
}

}  // namespace Ombra::Client::Lobby::Update
