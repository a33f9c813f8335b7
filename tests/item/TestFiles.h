// Files for the item catalogue tests: the fixtures copied beside the test program, temporary
// folders that remove themselves, and raw file writes for malformed input.
#pragma once

#include <string>
#include <vector>

namespace ItemTest {

// Folder of this test program, without a trailing backslash.
std::wstring ProgramFolder();

// A fixture file of tests/item/data, copied beside the test program.
std::wstring DataFile(const wchar_t* name);

// Writes bytes as the whole content of path; false on failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);

// A new folder under the user's temp folder whose name ends in suffix; removed with all its
// content when the object goes.
class CTempFolder {
 public:
  explicit CTempFolder(const std::wstring& suffix);
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  bool IsValid() const { return !m_path.empty(); }
  const std::wstring& Path() const { return m_path; }
  std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

// Holds blocks of many sizes filled with junk while it lives, so that a read of freed memory
// shows up as wrong data rather than as the old, still intact, bytes.
class CHeapChurn {
 public:
  CHeapChurn();
  ~CHeapChurn();
  CHeapChurn(const CHeapChurn&) = delete;
  CHeapChurn& operator=(const CHeapChurn&) = delete;

 private:
  std::vector<char*> m_blocks;
};

}  // namespace ItemTest
