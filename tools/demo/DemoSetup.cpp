// DemoSetup.exe: the installer of the demo game that the demo's update server offers. The
// updater starts it without arguments and without a console, so it writes what it does to
// DemoSetup.log beside itself and ends with exit code 0. It changes nothing else.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::wstring log = buffer;
  log = log.substr(0, log.find_last_of(L'\\') + 1) + L"DemoSetup.log";
  FILE* file = _wfopen(log.c_str(), L"a");
  if (file == nullptr) return 1;
  std::fwprintf(file, L"DemoSetup: started from %ls\n", buffer);
  std::fwprintf(file, L"DemoSetup: demo game 1.1 installed (a demo installer: nothing to copy)\n");
  std::fclose(file);
  return 0;
}
