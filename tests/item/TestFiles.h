// Files for the item catalogue tests: the fixtures copied beside the test program, and a heap
// filled with junk that shows reads of freed memory.
#pragma once

#include <string>
#include <vector>

namespace ItemTest {

// A fixture file of tests/item/data, copied beside the test program.
std::wstring DataFile(const wchar_t* name);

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
