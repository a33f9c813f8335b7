// Files for the tests: a fresh folder under the temp folder that goes with everything in it
// when its object goes, whole-file reads and writes, file listings, and the test program's
// own folder. A
// TempFolder is owned by the test (or fixture) that makes it and used on its thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Ombra {
namespace TestSupport {

// The folder of this test program, without a trailing backslash.
inline std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  const std::wstring text(path);
  return text.substr(0, text.find_last_of(L'\\'));
}

// Writes bytes as the whole content of path; false on failure.
inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The whole content of path; empty when it cannot be read.
inline std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  return bytes;
}

// The names of the files (not folders) in folder that match pattern.
inline std::vector<std::wstring> FilesMatching(const std::wstring& folder,
                                               const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Deletes a folder with everything below it.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// Creates each folder of a backslash-separated relative path below base.
inline void MakeFolders(const std::wstring& base, const std::wstring& relative) {
  std::wstring path = base;
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    if (end > start) {
      path += L"\\" + relative.substr(start, end - start);
      CreateDirectoryW(path.c_str(), nullptr);
    }
    start = end + 1;
  }
}

// A fresh, empty folder under the temp folder whose name carries the tag; removed with
// everything in it on destruction. Path() is empty when no folder could be made.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& tag = L"test") {
    wchar_t base[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, base)) return;
    static LONG counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      m_path = std::wstring(base) + L"ombra-" + tag + L"-" +
               std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(InterlockedIncrement(&counter)) + L"-" +
               std::to_wstring(GetTickCount());
      if (CreateDirectoryW(m_path.c_str(), nullptr)) return;
    }
    m_path.clear();
  }
  ~TempFolder() {
    if (IsValid()) RemoveTree(m_path);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool IsValid() const { return !m_path.empty(); }
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

  // Creates the folder (and its parents below this one) for a relative name.
  void MakeFolder(const std::wstring& relative) const { MakeFolders(m_path, relative); }
  // Writes a file below the folder, creating its parent folders.
  bool Write(const std::wstring& relative, const std::string& bytes) const {
    const std::size_t slash = relative.find_last_of(L'\\');
    if (slash != std::wstring::npos) MakeFolder(relative.substr(0, slash));
    return WriteFileBytes(*this / relative, bytes);
  }
  std::string Read(const std::wstring& relative) const { return ReadFileBytes(*this / relative); }
  bool Exists(const std::wstring& relative) const {
    return GetFileAttributesW((*this / relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::wstring m_path;
};

}  // namespace TestSupport
}  // namespace Ombra
