// Bytes that end exactly at a no-access page, so a decoder that reads one byte past its
// range faults at once. One per test; not copied.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<uint8_t>& bytes) : m_size(bytes.size()) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_page = info.dwPageSize;
    m_pages = (m_size + m_page - 1) / m_page + 1;
    m_base = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, m_pages * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(m_base + (m_pages - 1) * m_page, m_page, PAGE_NOACCESS, &old);
    if (m_size != 0) std::memcpy(Data(), bytes.data(), m_size);
  }
  ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* Data() const { return m_base + (m_pages - 1) * m_page - m_size; }
  size_t Size() const { return m_size; }

 private:
  size_t m_size;
  size_t m_page = 0;
  size_t m_pages = 0;
  uint8_t* m_base = nullptr;
};
