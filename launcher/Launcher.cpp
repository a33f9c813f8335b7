// Ombrahub.exe: loads the start-up module, runs its start-up object and ends the process
// with the object's result. Every failure ends the process quietly with exit code 0.
#include "launcher/LauncherLog.h"
#include "launcher/StartUpModule.h"
#include "launcher/StartUpModulePath.h"
#include "utility/ExportAs.h"

#include <windows.h>

#include <cstdlib>

namespace Ombra {
namespace Client {
namespace Launcher {
namespace {

constexpr int kFailureExitCode = 0;
constexpr wchar_t kTraceLine[] = L"GetStartUpModule break\n";

using Utility::FindExport;

HMODULE GetStartUpModule() {
  const StartUpModuleChoice choice =
      ChooseStartUpModule(__argc, __wargv, Utility::GetModuleDirectory());
  HMODULE module = choice.path.empty() ? nullptr : LoadLibraryW(choice.path.c_str());
  if (choice.fromArgument) LogMessage(kTraceLine);
  return module;
}

int RunStartUpModule(HINSTANCE instance, const wchar_t* commandLine, int showCommand) {
  HMODULE module = GetStartUpModule();
  if (module == nullptr) return kFailureExitCode;

  auto getObject = FindExport<GetStartUpObjectFunction>(module, kGetStartUpObjectExport);
  IStartUpObject* object = getObject != nullptr ? getObject() : nullptr;
  if (object == nullptr) {
    FreeLibrary(module);
    return kFailureExitCode;
  }
  const int exitCode = object->Run(instance, commandLine, showCommand);
  if (auto destroy = FindExport<DestroyStartUpObjectFunction>(module, kDestroyStartUpObjectExport))
    destroy(object);
  FreeLibrary(module);
  return exitCode;
}

}  // namespace
}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra

// The run-time hands over the command line after the program name and its blanks, and the
// show command of the start-up information (SW_SHOWDEFAULT when it carries none).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  try {
    return Ombra::Client::Launcher::RunStartUpModule(instance, commandLine, showCommand);
  } catch (...) {
    return Ombra::Client::Launcher::kFailureExitCode;
  }
}
