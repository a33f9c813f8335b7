#include "launcher/LauncherLog.h"

#include "utility/ExportAs.h"
#include "utility/Path.h"
#include "utility/UtilityModule.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace Ombra {
namespace Client {
namespace Launcher {
namespace {

// Process-wide log state, used only from the main thread.
struct LogState {
  bool attempted = false;
  HMODULE module = nullptr;            // never freed
  Utility::ILogObject* log = nullptr;  // the module's; never released
};

LogState& State() {
  static LogState state;
  return state;
}

void BindLogObject(LogState& state) {
  // By full path in the program folder: a Utility.dll that the search order would find
  // first (current folder, PATH) must not be run.
  const Utility::CPath path = Utility::GetModuleDirectory().Combine(Utility::kUtilityModuleName);
  if (path.IsEmpty()) return;
  state.module = LoadLibraryW(path.GetString());
  if (state.module == nullptr) return;
  auto getLogObject = Utility::FindExport<Utility::GetLogObjectFunction>(
      state.module, Utility::kGetLogObjectExport);
  if (getLogObject != nullptr) state.log = getLogObject();
}

}  // namespace

void FormatLogLine(wchar_t (&buffer)[kLogBufferLength], const wchar_t* format, va_list arguments) {
  std::wmemset(buffer, L'\0', kLogBufferLength);
  if (format == nullptr) return;
  // msvcrt's _vsnwprintf: at most count characters, no terminator when cut; the cleared
  // last character terminates the text in every case.
  _vsnwprintf(buffer, kLogBufferLength - 1, format, arguments);
}

void LogMessage(const wchar_t* format, ...) {
  LogState& state = State();
  if (!state.attempted) {
    state.attempted = true;
    BindLogObject(state);
  }
  if (state.log == nullptr) return;
  static wchar_t buffer[kLogBufferLength];
  va_list arguments;
  va_start(arguments, format);
  FormatLogLine(buffer, format, arguments);
  va_end(arguments);
  state.log->Log(buffer);
}

}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra
