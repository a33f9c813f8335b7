// Skinwork.dll: the module's instance handle, which its window classes are registered with.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
