// Bytes whose last one sits right before a page that may not be touched, so that a decoder
// reading past the range it was given faults at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

class CGuardedBytes {
 public:
  explicit CGuardedBytes(const std::string& bytes) : m_size(bytes.size()) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_page = info.dwPageSize;
    m_pages = (m_size + m_page - 1) / m_page + 1;
    m_base = static_cast<char*>(
        VirtualAlloc(nullptr, m_pages * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(m_base + (m_pages - 1) * m_page, m_page, PAGE_NOACCESS, &old);
    if (m_size != 0) std::memcpy(Data(), bytes.data(), m_size);
  }
  ~CGuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
  CGuardedBytes(const CGuardedBytes&) = delete;
  CGuardedBytes& operator=(const CGuardedBytes&) = delete;

  const char* Data() const { return m_base + (m_pages - 1) * m_page - m_size; }
  char* Data() { return m_base + (m_pages - 1) * m_page - m_size; }
  std::size_t Size() const { return m_size; }

 private:
  std::size_t m_size;
  std::size_t m_page = 0;
  std::size_t m_pages = 0;
  char* m_base = nullptr;
};
