// Memory whose last usable byte sits right before a page that may not be touched, so that a
// decoder reading or writing past the bytes it was given faults at once. Any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Ombra {
namespace TestSupport {

class CGuardedMemory {
 public:
  // size bytes, at most one page, ending at the guard page (0: a place for Place).
  explicit CGuardedMemory(size_t size) : m_size(size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_page = info.dwPageSize;
    m_base = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 2 * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (m_base != nullptr) VirtualProtect(m_base + m_page, m_page, PAGE_NOACCESS, &old);
  }
  // The bytes of text (without a terminator), ending at the guard page.
  explicit CGuardedMemory(const std::string& text) : CGuardedMemory(text.size()) {
    if (!text.empty()) std::memcpy(Data(), text.data(), text.size());
  }
  ~CGuardedMemory() {
    if (m_base != nullptr) VirtualFree(m_base, 0, MEM_RELEASE);
  }
  CGuardedMemory(const CGuardedMemory&) = delete;
  CGuardedMemory& operator=(const CGuardedMemory&) = delete;

  uint8_t* Data() const { return m_base + m_page - m_size; }
  // Copies count bytes (at most a page) to end at the guard page, for reuse over many inputs.
  const uint8_t* Place(const void* bytes, size_t count) {
    uint8_t* at = m_base + m_page - count;
    if (count != 0) std::memcpy(at, bytes, count);
    return at;
  }
  const char* Chars() const { return reinterpret_cast<const char*>(Data()); }
  size_t Size() const { return m_size; }

 private:
  size_t m_size;
  size_t m_page = 0;
  uint8_t* m_base = nullptr;
};

}  // namespace TestSupport
}  // namespace Ombra
