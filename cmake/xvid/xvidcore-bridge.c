/* Wine builtin xvidcore.dll for the tests: Windows callers reach Debian's libxvidcore.
   The three entry points switch from the Windows calling convention (__cdecl is ms_abi
   under winegcc) to the host's. XviD's structures hold only ints and pointers, so their
   layout is the same on both sides. */
#include <windef.h>
#include <xvid.h>

int __cdecl bridge_xvid_global(void* handle, int op, void* param1, void* param2) {
  return xvid_global(handle, op, param1, param2);
}

int __cdecl bridge_xvid_encore(void* handle, int op, void* param1, void* param2) {
  return xvid_encore(handle, op, param1, param2);
}

int __cdecl bridge_xvid_decore(void* handle, int op, void* param1, void* param2) {
  return xvid_decore(handle, op, param1, param2);
}

/* Host convention on purpose: Windows code only passes this address to xvid_encore as a
   plug-in, and libxvidcore calls it from the host side. Windows code must never call it. */
int bridge_xvid_plugin_single(void* handle, int op, void* param1, void* param2) {
  return xvid_plugin_single(handle, op, param1, param2);
}
