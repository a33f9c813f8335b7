// Makes the Wine prefix's desktop and keeps it for as long as it runs (README.md).
//   KeepDesktop.exe   starts the desktop process and waits until it serves the desktop, proves
//                     it with a top-level window, prints "desktop ready", then serves its own
//                     message queue until the prefix ends (wineserver -k). When the desktop
//                     cannot be made it says why and ends with exit 1.
#include <windows.h>

#include <cstdio>

#include "tests/support/HangGuard.h"

namespace {

// ms, idle; a hang guard (scaled): the desktop process is up in well under a second.
constexpr DWORD kDesktopStartGuardMs = 60000;

int Fail(const char* what, DWORD error) {
  std::printf("KeepDesktop: %s (error %lu)\n", what, static_cast<unsigned long>(error));
  return 1;
}

}  // namespace

int wmain() {
  // Wine starts the desktop process itself when a process first needs the desktop window, but
  // waits only 10 s for it; a desktop process that misses them finds its window made without it
  // and ends, and the windows of that desktop cannot be made. Started here, it is waited for as
  // long as it takes, before anything of this process asks for the desktop window. Where a
  // desktop process runs already, the new one ends at once and that one is used.
  wchar_t commandLine[] = L"explorer.exe /desktop";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION desktop = {};
  if (!CreateProcessW(L"C:\\windows\\system32\\explorer.exe", commandLine, nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &startup, &desktop))
    return Fail("the desktop process could not be started", GetLastError());
  CloseHandle(desktop.hThread);
  const DWORD idle =
      WaitForInputIdle(desktop.hProcess, Ombra::TestSupport::HangGuardMs(kDesktopStartGuardMs));
  CloseHandle(desktop.hProcess);
  if (idle == WAIT_TIMEOUT) return Fail("the desktop process did not get ready", WAIT_TIMEOUT);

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
