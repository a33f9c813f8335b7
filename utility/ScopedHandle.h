// CScopedHandle: owns one kernel handle (a file, event, process or token) and closes it when
// it goes, is reset or is closed. One owner (an object or a scope), one thread at a time; not
// copyable, movable. Null and INVALID_HANDLE_VALUE both mean "no handle", since the calls that
// make handles differ in which of the two they return on failure.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace Utility {

class CScopedHandle {
 public:
  CScopedHandle() = default;
  explicit CScopedHandle(HANDLE handle) : m_handle(handle) {}
  ~CScopedHandle() { Close(); }
  CScopedHandle(const CScopedHandle&) = delete;
  CScopedHandle& operator=(const CScopedHandle&) = delete;
  CScopedHandle(CScopedHandle&& other) noexcept : m_handle(other.Release()) {}
  CScopedHandle& operator=(CScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }
  // Closes the handle held so far and takes the new one.
  void Reset(HANDLE handle) {
    Close();
    m_handle = handle;
  }
  void Close() {
    if (IsValid()) CloseHandle(m_handle);
    m_handle = nullptr;
  }
  // Gives the handle up without closing it.
  HANDLE Release() {
    HANDLE handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  HANDLE m_handle = nullptr;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
