// A module for the test of the death test restart (DeathTestRestartTest.cpp), which imports it.
// It ends the first death test child that loads it at once, before any code of the program ran,
// with exit code 1 and nothing printed: what a start that Wine dropped looks like. "First": the
// environment variable OMBRA_VANISH_ONCE names a file that does not exist yet; that child makes
// it. Without the variable, in a process that is no death test child, or once the file exists,
// it does nothing.
#include <windows.h>

#include <cwchar>

extern "C" __declspec(dllexport) void VanishOnceImported() {}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  if (!std::wcsstr(GetCommandLineW(), L"--gtest_internal_run_death_test")) return TRUE;
  wchar_t flag[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"OMBRA_VANISH_ONCE", flag, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  HANDLE file =
      CreateFileW(flag, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  CloseHandle(file);
  TerminateProcess(GetCurrentProcess(), 1);
  return TRUE;
}
