// A scope in which what the constructing thread allocates through operator new lies on pages of
// its own, and a delete decommits them while their addresses stay reserved: a later read,
// write or delete of that memory faults at once and ends the test program
// (tests/support/EndOnFault.cpp), where a heap would have let stale bytes be read. Memory
// allocated in the scope may be deleted after it, from any thread. A program that uses it lists
// FreedMemoryTrap.cpp among its sources, which replaces that program's global operator new and
// delete. One scope at a time; every allocation costs at least a page.
#pragma once

namespace Ombra {
namespace TestSupport {

class CFreedMemoryTrap {
 public:
  CFreedMemoryTrap();
  ~CFreedMemoryTrap();
  CFreedMemoryTrap(const CFreedMemoryTrap&) = delete;
  CFreedMemoryTrap& operator=(const CFreedMemoryTrap&) = delete;

  // False when no address space could be reserved: allocations then use the ordinary heap.
  bool IsReady() const;
};

}  // namespace TestSupport
}  // namespace Ombra
