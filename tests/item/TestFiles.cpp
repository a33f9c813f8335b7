#include "tests/item/TestFiles.h"

#include <windows.h>

#include <cstring>

namespace ItemTest {

namespace {

void RemoveTree(const std::wstring& folder) {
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

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, sizeof(path) / sizeof(path[0]));
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring DataFile(const wchar_t* name) {
  return ProgramFolder() + L"\\item-data\\" + name;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

CTempFolder::CTempFolder(const std::wstring& suffix) {
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH + 1, temp)) return;
  const std::wstring path = std::wstring(temp) + L"ombra-item-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" + suffix;
  if (CreateDirectoryW(path.c_str(), nullptr)) m_path = path;
}

CTempFolder::~CTempFolder() {
  if (IsValid()) RemoveTree(m_path);
}

CHeapChurn::CHeapChurn() {
  for (int round = 0; round < 4; ++round) {
    for (std::size_t size = 8; size <= 512; size += 8) {
      char* block = new char[size];
      std::memset(block, 0x5A, size);
      m_blocks.push_back(block);
    }
  }
}

CHeapChurn::~CHeapChurn() {
  for (char* block : m_blocks) delete[] block;
}

}  // namespace ItemTest
