// A start-up module for the launcher tests. It appends what happens to it to probe.log in
// the program folder: "attach <its path>", "get", "run cmd=[..] show=N instance=exe|other",
// "destroy same|other", "free" (unloaded by FreeLibrary). Run returns N for "exit=N" in the
// command line, else 0. PROBE_NULL_OBJECT makes GetStartUpObject return null.
#include "launcher/StartUpModule.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring text(path);
  return text.substr(0, text.find_last_of(L'\\'));
}

void Report(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  char bytes[8192];
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       bytes, sizeof bytes, nullptr, nullptr);
  HANDLE file = CreateFileW((ProgramFolder() + L"\\probe.log").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(size > 0 ? size : 0), &written, nullptr);
  CloseHandle(file);
}

// The module's path relative to the program folder, or "outside:<path>".
std::wstring ModulePlace(HMODULE module) {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(module, path, MAX_PATH * 4);
  const std::wstring text(path), folder = ProgramFolder() + L"\\";
  if (text.size() > folder.size() && _wcsnicmp(text.c_str(), folder.c_str(), folder.size()) == 0)
    return text.substr(folder.size());
  return L"outside:" + text;
}

class Probe final : public Ombra::Client::Launcher::IStartUpObject {
 public:
  int Run(HINSTANCE instance, const wchar_t* commandLine, int showCommand) override {
    const std::wstring line = commandLine != nullptr ? commandLine : L"<null>";
    Report(L"run cmd=[" + line + L"] show=" + std::to_wstring(showCommand) + L" instance=" +
           (instance == GetModuleHandleW(nullptr) ? L"exe" : L"other"));
    const std::size_t exit = line.find(L"exit=");
    return exit == std::wstring::npos ? 0 : _wtoi(line.c_str() + exit + 5);
  }
};

Probe* g_made = nullptr;

}  // namespace

extern "C" {

Ombra::Client::Launcher::IStartUpObject* __cdecl GetStartUpObject() {
  Report(L"get");
#ifdef PROBE_NULL_OBJECT
  return nullptr;
#else
  g_made = new Probe();
  return g_made;
#endif
}

void __cdecl DestroyStartUpObject(Ombra::Client::Launcher::IStartUpObject* object) {
  Report(std::wstring(L"destroy ") + (object == g_made ? L"same" : L"other"));
  delete static_cast<Probe*>(object);
}

int __cdecl ProbeVersion() { return 1; }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) Report(L"attach " + ModulePlace(module));
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) Report(L"free");
  return TRUE;
}
