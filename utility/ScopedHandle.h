// The owners of the platform's handles, for every module (header only, nothing to link):
// CScopedHandle owns one kernel handle (a file, event, mapping, process or token),
// CScopedView one mapped view of a file mapping; CScopedSocket (ScopedSocket.h) a socket.
// Each closes what it holds when it goes, is reset or is closed. One owner (an object or a
// scope), one thread at a time; not copyable, movable. For kernel handles null and
// INVALID_HANDLE_VALUE both mean "no handle", since the calls that make handles differ in
// which of the two they return on failure.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Ombra {
namespace Client {
namespace Utility {

// Traits: Value, None() (what an empty owner holds), IsValid(value), Close(value).
template <class Traits>
class TScopedResource {
 public:
  typedef typename Traits::Value Value;

  TScopedResource() = default;
  explicit TScopedResource(Value value) : m_value(value) {}
  ~TScopedResource() { Close(); }
  TScopedResource(const TScopedResource&) = delete;
  TScopedResource& operator=(const TScopedResource&) = delete;
  TScopedResource(TScopedResource&& other) noexcept : m_value(other.Release()) {}
  TScopedResource& operator=(TScopedResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  bool IsValid() const { return Traits::IsValid(m_value); }
  explicit operator bool() const { return IsValid(); }
  Value Get() const { return m_value; }
  // Closes what is held so far and takes the new value (by default: nothing).
  void Reset(Value value = Traits::None()) {
    Close();
    m_value = value;
  }
  void Close() {
    if (IsValid()) Traits::Close(m_value);
    m_value = Traits::None();
  }
  // Gives the value up without closing it.
  Value Release() {
    const Value value = m_value;
    m_value = Traits::None();
    return value;
  }

 private:
  Value m_value = Traits::None();
};

struct KernelHandleTraits {
  typedef HANDLE Value;
  static HANDLE None() { return nullptr; }
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};

// A template so that UnmapViewOfFile is looked up only where a view is used: the decoders
// built natively for fuzzing include this header for files, without the mapping calls.
template <class Byte>
struct TMappedViewTraits {
  typedef Byte* Value;
  static Byte* None() { return nullptr; }
  static bool IsValid(Byte* view) { return view != nullptr; }
  static void Close(Byte* view) { UnmapViewOfFile(view); }
};

class CScopedHandle : public TScopedResource<KernelHandleTraits> {
 public:
  using TScopedResource::TScopedResource;
};

// A view as MapViewOfFile returns it, read as bytes.
template <class Byte>
class TScopedView : public TScopedResource<TMappedViewTraits<Byte>> {
  typedef TScopedResource<TMappedViewTraits<Byte>> Base;

 public:
  TScopedView() = default;
  explicit TScopedView(void* view) : Base(static_cast<Byte*>(view)) {}
  void Reset(void* view = nullptr) { Base::Reset(static_cast<Byte*>(view)); }
};
typedef TScopedView<uint8_t> CScopedView;

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
