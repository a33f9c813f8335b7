/*
 * Wraps Win32 calls for the module's text and file needs: UTF-8/UTF-16 conversion, the running
 * program's folder, joining and classifying paths, and reading a small file whole. Each function
 * depends only on its arguments and the process, so calls may come in any order.
 */
#include "hostmodules/utility/ModuleText.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {

bool Utf8ToWide(const char* bytes, std::size_t size, std::wstring& output) {
  output.clear();
  if (size == 0) return true;
  if (bytes == nullptr || size > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(size);
  // This first call only measures the output. With MB_ERR_INVALID_CHARS, malformed UTF-8 returns
  // 0, which becomes false.
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
  if (needed <= 0) return false;
  output.resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, &output[0], needed);
  return true;
}

std::string WideToUtf8(const std::wstring& text) {
  // One UTF-16 unit gives at most three UTF-8 bytes, so capping the input at INT_MAX / 3 keeps the
  // output size within int.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX / 3)) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string output(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &output[0], needed, nullptr, nullptr);
  return output;
}

std::wstring GetProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  // A return equal to the buffer size means the name was cut off. The buffer then doubles from
  // MAX_PATH (260, 520, ...), and the loop gives up once the buffer holds 32768 or more.
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) break;
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
  std::wstring path(buffer.data());
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  std::wstring path = folder;
  // Exactly one separator joins the parts: C:\A and \b.log give C:\A\b.log, because leading
  // separators of name are skipped below.
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  std::size_t start = 0;
  while (start < name.size() && (name[start] == L'\\' || name[start] == L'/')) ++start;
  return path + name.substr(start);
}

bool IsAbsolutePath(const std::wstring& path) {
  // Two leading separators mean a UNC path. Otherwise a drive letter, a colon and a separator are
  // needed, so C:file counts as relative.
  if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
      (path[1] == L'\\' || path[1] == L'/'))
    return true;
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

bool ReadSmallFile(const std::wstring& path, std::size_t maxBytes, std::string& contents) {
  contents.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
            static_cast<unsigned long long>(size.QuadPart) <= maxBytes;
  if (ok) {
    contents.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile. Otherwise one read must deliver every byte, or the result is
    // false.
    ok = contents.empty() ||
         (ReadFile(file, &contents[0], static_cast<DWORD>(contents.size()), &read, nullptr) &&
          read == contents.size());
  }
  CloseHandle(file);
  if (!ok) contents.clear();
  return ok;
}

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
