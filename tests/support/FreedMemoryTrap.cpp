// The global operator new and delete of a test program that uses CFreedMemoryTrap. Outside a
// trap's scope they are malloc and free, as the library's own are.
#include "tests/support/FreedMemoryTrap.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Address space of the trapped allocations, reserved at the first trap and kept until the
// process ends, so that no freed page is ever handed out again. When it runs out,
// allocations use the ordinary heap.
constexpr size_t kReservedBytes = size_t{256} << 20;
// Before each trapped allocation, on its first page; 16 bytes keep operator new's alignment.
struct alignas(16) Header {
  uint64_t mark;
  size_t pages;
};
constexpr uint64_t kLiveMark = 0x4F4D42524154524Cull;

std::atomic<uintptr_t> g_base{0};    // the reserved space; 0 before the first trap
std::atomic<size_t> g_handedOut{0};  // bytes of it given to allocations, never taken back
std::atomic<DWORD> g_trappedThread{0};
size_t g_page = 0;  // written before g_base

bool InReserve(const void* p) {
  const uintptr_t base = g_base.load();
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  return base != 0 && at >= base && at - base < kReservedBytes;
}

void* TrappedAllocation(size_t size) {
  const uintptr_t base = g_base.load();
  if (base == 0 || size > kReservedBytes) return nullptr;
  const size_t pages = (size + sizeof(Header) + g_page - 1) / g_page;
  const size_t bytes = pages * g_page;
  const size_t offset = g_handedOut.fetch_add(bytes);
  if (offset + bytes > kReservedBytes) return nullptr;
  void* pagesStart =
      VirtualAlloc(reinterpret_cast<void*>(base + offset), bytes, MEM_COMMIT, PAGE_READWRITE);
  if (pagesStart == nullptr) return nullptr;
  Header* header = static_cast<Header*>(pagesStart);
  header->mark = kLiveMark;
  header->pages = pages;
  return header + 1;
}

void* Allocate(size_t size) noexcept {
  if (g_trappedThread.load() == GetCurrentThreadId()) {
    if (void* p = TrappedAllocation(size)) return p;
  }
  return std::malloc(size != 0 ? size : 1);
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  if (!InReserve(p)) {
    std::free(p);
    return;
  }
  // Memory deleted before, or a pointer into memory deleted before: its header's page is
  // decommitted and this read faults.
  Header* header = static_cast<Header*>(p) - 1;
  if (header->mark != kLiveMark) {
    static const char kLine[] = "delete of a pointer that operator new did not hand out\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof(kLine) - 1, &written, nullptr);
    __builtin_trap();
  }
  header->mark = 0;
  VirtualFree(header, header->pages * g_page, MEM_DECOMMIT);
}

}  // namespace

namespace Ombra {
namespace TestSupport {

CFreedMemoryTrap::CFreedMemoryTrap() {
  if (g_base.load() == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    g_page = info.dwPageSize;
    g_base = reinterpret_cast<uintptr_t>(
        VirtualAlloc(nullptr, kReservedBytes, MEM_RESERVE, PAGE_NOACCESS));
  }
  g_trappedThread = GetCurrentThreadId();
}

CFreedMemoryTrap::~CFreedMemoryTrap() { g_trappedThread = 0; }

bool CFreedMemoryTrap::IsReady() const { return g_base.load() != 0; }

}  // namespace TestSupport
}  // namespace Ombra

void* operator new(size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
