// CComPointer<T>: holds one reference to a COM object and releases it when it goes, is reset
// or receives a new one; move only. CComScope: COM for the calling thread for one scope.
// Header only, for every module (the stand-ins for ATL's CComPtr and for a paired
// CoInitializeEx/CoUninitialize). One owner, one thread at a time, as the object's apartment
// allows.
#pragma once

#include <objbase.h>

namespace Ombra {
namespace Client {
namespace Utility {

template <typename T>
class CComPointer {
 public:
  CComPointer() = default;
  // Takes over a reference the caller holds (a new object, an out parameter).
  explicit CComPointer(T* adopted) : m_pointer(adopted) {}
  ~CComPointer() { Reset(); }
  CComPointer(const CComPointer&) = delete;
  CComPointer& operator=(const CComPointer&) = delete;
  CComPointer(CComPointer&& other) noexcept : m_pointer(other.Detach()) {}
  CComPointer& operator=(CComPointer&& other) noexcept {
    if (this != &other) Attach(other.Detach());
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
  // Releases what is held and takes over the caller's reference on object.
  void Attach(T* object) {
    T* old = m_pointer;
    m_pointer = object;
    if (old != nullptr) old->Release();
  }
  // Gives the reference to the caller, who releases it.
  T* Detach() {
    T* object = m_pointer;
    m_pointer = nullptr;
    return object;
  }
  void Reset() { Attach(nullptr); }
  HRESULT Create(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
    return Create(clsid, __uuidof(T), context);
  }
  // The same for interfaces whose mingw header declares no uuid.
  HRESULT Create(REFCLSID clsid, REFIID iid, DWORD context) {
    Reset();
    return CoCreateInstance(clsid, nullptr, context, iid, reinterpret_cast<void**>(&m_pointer));
  }
  // Asks another object for T.
  template <typename U>
  HRESULT QueryFrom(U* source) {
    return QueryFrom(source, __uuidof(T));
  }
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

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
