// A stand-in installer run by the installer tests. What it does comes from its own file
// name, since the updater passes no arguments:
//   exit<N>.exe  ends with exit code N;
//   wait*.exe    signals "OmbraUpd-running-<name>", then waits for "OmbraUpd-quit-<name>"
//                (60 s at most: a hang guard, scaled by OMBRA_TIME_SCALE) and signals
//                "OmbraUpd-done-<name>", <name> being its file name in lower case;
// and every copy first leaves <its path>.ran behind, so a test can tell that it ran.
#include <windows.h>

#include <cwctype>
#include <string>

#include "tests/support/HangGuard.h"

int wmain() {
  wchar_t buffer[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  const std::wstring path = buffer;
  HANDLE mark =
      CreateFileW((path + L".ran").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);

  std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  if (name.rfind(L"wait", 0) == 0) {
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-running-" + name).c_str());
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-quit-" + name).c_str());
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, (L"OmbraUpd-done-" + name).c_str());
    SetEvent(running);
    WaitForSingleObject(quit, Ombra::TestSupport::HangGuardMs(60000));
    SetEvent(done);
    return 0;
  }
  if (name.rfind(L"exit", 0) == 0) return _wtoi(name.c_str() + 4);
  return 99;
}
