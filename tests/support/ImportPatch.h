// Points one module's imports of one platform function at a replacement while the object
// lives, so a test can make the platform refuse what it otherwise always grants (a timer, a
// write) or see a call happen. The importer is the test program unless named: only its own
// code is affected, not other modules. Make and drop it on the thread under test while no
// other thread calls the function.
#pragma once

#include <windows.h>

#include <vector>

namespace Ombra {
namespace TestSupport {

class CImportPatch {
 public:
  CImportPatch(const wchar_t* module, const char* function, const void* replacement,
               HMODULE importer = GetModuleHandleW(nullptr)) {
    const void* original =
        reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(module), function));
    if (original == nullptr || importer == nullptr) return;
    uint8_t* base = reinterpret_cast<uint8_t*>(importer);
    const IMAGE_NT_HEADERS* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (const IMAGE_IMPORT_DESCRIPTOR* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
      for (IMAGE_THUNK_DATA* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
           thunk->u1.Function != 0; ++thunk) {
        if (reinterpret_cast<const void*>(thunk->u1.Function) != original) continue;
        DWORD old = 0;
        VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), PAGE_READWRITE, &old);
        m_slots.push_back({&thunk->u1.Function, thunk->u1.Function});
        thunk->u1.Function = reinterpret_cast<decltype(thunk->u1.Function)>(replacement);
      }
    }
  }
  ~CImportPatch() {
    for (const Slot& slot : m_slots) *slot.address = slot.original;
  }
  CImportPatch(const CImportPatch&) = delete;
  CImportPatch& operator=(const CImportPatch&) = delete;

  bool IsActive() const { return !m_slots.empty(); }

 private:
  typedef decltype(IMAGE_THUNK_DATA().u1.Function) Entry;
  struct Slot {
    Entry* address;
    Entry original;
  };
  std::vector<Slot> m_slots;
};

}  // namespace TestSupport
}  // namespace Ombra
