/*
 * Builds fixture paths under the item-data folder beside the test program, and holds heap blocks
 * filled with 0x5A until destruction.
 */
#include "tests/item/TestFiles.h"

#include <windows.h>

#include <cstring>

#include "tests/support/TempFolder.h"

namespace ItemTest {

std::wstring DataFile(const wchar_t* name) {
  return Ombra::TestSupport::ExeFolder() + L"\\item-data\\" + name;
}

CHeapChurn::CHeapChurn() {
  // Four rounds over the 64 sizes from 8 to 512 bytes give 256 blocks.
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
