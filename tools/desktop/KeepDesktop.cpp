// Makes the Wine prefix's desktop and keeps it for as long as it runs (README.md).
//   KeepDesktop.exe   starts the desktop process, waits until it serves the desktop, proves it
//                     with a top-level window, prints "desktop ready", then serves its own message
//                     queue until the prefix ends (wineserver -k). When the desktop cannot be made
//                     it says why and ends with exit 1.
//   KeepDesktop.exe --ready <event>   sets the named event: what the desktop process runs once
//                     its desktop window is made.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/HangGuard.h"

namespace {

// ms, idle; a hang guard (scaled): the desktop process is up in well under a second.
constexpr DWORD kDesktopStartGuardMs = 60000;

int Fail(const char* what, DWORD error) {
  std::printf("KeepDesktop: %s (error %lu)\n", what, static_cast<unsigned long>(error));
  return 1;
}

// Starts the desktop process and waits until its desktop window is made. Wine starts one itself
// when a process first needs the desktop window, but waits only 10 s for it; a desktop process
// that misses them finds its window made without it and ends, and no window of that desktop can
// be made. Nor does waiting for the process to be idle help: before it has started up, there is
// nothing to wait on. The desktop process runs a command line once its window is made (where a
// desktop process runs already, at once): this program, which sets the event waited on here.
int StartDesktop() {
  const std::wstring event = L"OmbraDesktopReady-" + std::to_wstring(GetCurrentProcessId());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
  if (ready == nullptr) return Fail("the readiness event could not be made", GetLastError());
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Fail("its own path is unknown", GetLastError());
  std::wstring commandLine =
      L"explorer.exe /desktop \"" + std::wstring(self) + L"\" --ready " + event;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION desktop = {};
  if (!CreateProcessW(L"C:\\windows\\system32\\explorer.exe", &commandLine[0], nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &startup, &desktop))
    return Fail("the desktop process could not be started", GetLastError());
  CloseHandle(desktop.hThread);
  CloseHandle(desktop.hProcess);
  const DWORD waited =
      WaitForSingleObject(ready, Ombra::TestSupport::HangGuardMs(kDesktopStartGuardMs));
  CloseHandle(ready);
  return waited == WAIT_OBJECT_0 ? 0 : Fail("the desktop process did not get ready", waited);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--ready") {
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    return ready != nullptr && SetEvent(ready) ? 0 : 1;
  }
  if (const int failed = StartDesktop()) return failed;
  // A top-level window proves that the desktop and its display driver are up.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return Fail("no top-level window could be made", GetLastError());
  DestroyWindow(probe);
  DWORD server = 0;
  GetWindowThreadProcessId(GetDesktopWindow(), &server);
  if (server == 0) return Fail("no process serves the desktop window", ERROR_INVALID_WINDOW_HANDLE);
  std::printf("desktop ready, served by process %lu\n", static_cast<unsigned long>(server));
  std::fflush(stdout);
  // A user of the desktop for the rest of the run; it answers whatever reaches its queue.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
