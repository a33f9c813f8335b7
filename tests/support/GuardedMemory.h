// Memory whose last usable byte sits right before a page that may not be touched, so that a
// decoder reading or writing past the bytes it was given faults at once. Owned by one test,
// not copied; any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Ombra {
namespace TestSupport {

class CGuardedMemory {
 public:
  // size bytes of any length, ending at the guard page; 0 keeps one page free for Place.
  explicit CGuardedMemory(size_t size) : m_size(size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_page = info.dwPageSize;
    m_usable = (m_size == 0 ? 1 : (m_size + m_page - 1) / m_page) * m_page;
    m_base = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, m_usable + m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (m_base != nullptr) VirtualProtect(m_base + m_usable, m_page, PAGE_NOACCESS, &old);
  }
  // A copy of bytes (a text without its terminator), ending at the guard page.
  explicit CGuardedMemory(const std::string& bytes) : CGuardedMemory(bytes.size()) {
    if (IsReady() && !bytes.empty()) std::memcpy(Data(), bytes.data(), bytes.size());
  }
  explicit CGuardedMemory(const std::vector<uint8_t>& bytes) : CGuardedMemory(bytes.size()) {
    if (IsReady() && !bytes.empty()) std::memcpy(Data(), bytes.data(), bytes.size());
  }
  ~CGuardedMemory() {
    if (m_base != nullptr) VirtualFree(m_base, 0, MEM_RELEASE);
  }
  CGuardedMemory(const CGuardedMemory&) = delete;
  CGuardedMemory& operator=(const CGuardedMemory&) = delete;

  bool IsReady() const { return m_base != nullptr; }
  uint8_t* Data() const { return m_base + m_usable - m_size; }
  char* Chars() const { return reinterpret_cast<char*>(Data()); }
  size_t Size() const { return m_size; }

  // Copies count bytes (at most the usable pages) to end at the guard page, for reuse over
  // many inputs; returns where they start.
  const uint8_t* Place(const void* bytes, size_t count) {
    uint8_t* at = m_base + m_usable - count;
    if (count != 0) std::memcpy(at, bytes, count);
    return at;
  }
  const uint8_t* Place(const std::vector<uint8_t>& bytes) {
    return Place(bytes.data(), bytes.size());
  }

 private:
  size_t m_size;
  size_t m_page = 0;
  size_t m_usable = 0;  // bytes before the guard page: whole pages, at least one
  uint8_t* m_base = nullptr;
};

}  // namespace TestSupport
}  // namespace Ombra
