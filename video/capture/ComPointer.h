// CComPointer<T>: holds one reference to a COM object and releases it when it goes; move
// only. The engine's stand-in for ATL's CComPtr (no ATL here).
#pragma once

#include <objbase.h>

template <typename T>
class CComPointer {
 public:
  CComPointer() = default;
  ~CComPointer() { Reset(); }
  CComPointer(const CComPointer&) = delete;
  CComPointer& operator=(const CComPointer&) = delete;
  CComPointer(CComPointer&& other) noexcept : m_pointer(other.m_pointer) {
    other.m_pointer = nullptr;
  }
  CComPointer& operator=(CComPointer&& other) noexcept {
    if (this != &other) {
      Reset();
      m_pointer = other.m_pointer;
      other.m_pointer = nullptr;
    }
    return *this;
  }

  T* Get() const { return m_pointer; }
  T* operator->() const { return m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }
  // For out parameters: releases what is held first.
  T** Receive() {
    Reset();
    return &m_pointer;
  }
  void Reset() {
    if (m_pointer) m_pointer->Release();
    m_pointer = nullptr;
  }
  HRESULT Create(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
    Reset();
    return CoCreateInstance(clsid, nullptr, context, __uuidof(T),
                            reinterpret_cast<void**>(&m_pointer));
  }
  // Asks another object for T.
  template <typename U>
  HRESULT QueryFrom(U* source) {
    return QueryFrom(source, __uuidof(T));
  }
  // The same for interfaces whose mingw header declares no uuid.
  template <typename U>
  HRESULT QueryFrom(U* source, REFIID iid) {
    Reset();
    if (source == nullptr) return E_POINTER;
    return source->QueryInterface(iid, reinterpret_cast<void**>(&m_pointer));
  }

 private:
  T* m_pointer = nullptr;
};

// COM for the calling thread for one scope; undone only when this scope did it.
class CComScope {
 public:
  CComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~CComScope() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;

 private:
  HRESULT m_result;
};
