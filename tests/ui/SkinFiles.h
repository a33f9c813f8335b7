// Skin files for the tests: a folder of this process below the program folder, small BMP
// pictures and XML texts written into it, and GDI+ started for the test's lifetime.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

class CGdiplusSession {
 public:
  CGdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
  }
  ~CGdiplusSession() { Gdiplus::GdiplusShutdown(m_token); }
  CGdiplusSession(const CGdiplusSession&) = delete;
  CGdiplusSession& operator=(const CGdiplusSession&) = delete;

 private:
  ULONG_PTR m_token = 0;
};

inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

inline bool WriteBytes(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  return ok && written == size;
}

inline bool WriteText(const std::wstring& path, const std::string& text) {
  return WriteBytes(path, text.data(), text.size());
}

// A 32-bit top-down BMP of width x height; pixel(x, y) gives 0xAARRGGBB.
template <typename TPixel>
bool WriteBmp(const std::wstring& path, int width, int height, TPixel pixel) {
  const uint32_t imageBytes = static_cast<uint32_t>(width * height * 4);
  std::vector<uint8_t> file(14 + 40 + imageBytes, 0);
  auto put32 = [&file](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(-height));  // top-down
  file[26] = 1;
  file[28] = 32;
  put32(34, imageBytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) put32(54 + 4 * (y * width + x), pixel(x, y));
  }
  return WriteBytes(path, file.data(), file.size());
}

// A folder of this test process below the program folder, removed with its files.
class CSkinFolder {
 public:
  explicit CSkinFolder(const std::wstring& name)
      : m_relative(name + L"_" + std::to_wstring(GetCurrentProcessId())),
        m_path(ProgramFolder() + L"\\" + m_relative) {
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~CSkinFolder() {
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(m_path.c_str());
  }
  CSkinFolder(const CSkinFolder&) = delete;
  CSkinFolder& operator=(const CSkinFolder&) = delete;

  // Folder name relative to the program folder.
  const std::wstring& Relative() const { return m_relative; }
  // Full path of name inside the folder; remembered for removal.
  std::wstring File(const std::wstring& name) {
    m_files.push_back(m_path + L"\\" + name);
    return m_files.back();
  }
  std::wstring SubFolder(const std::wstring& name) {
    const std::wstring path = File(name);
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }

 private:
  std::wstring m_relative;
  std::wstring m_path;
  std::vector<std::wstring> m_files;
};
