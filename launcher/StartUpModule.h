// The start-up module ("Main.dll" in the program folder, or the module named by "-d"): the
// hall's own program, which the launcher loads and runs. The module makes the start-up
// object and destroys it (DestroyStartUpObject, when exported); the launcher never deletes it.
// Everything runs on the process's main thread.
//
// Binary contract: exports extern "C", __cdecl, undecorated (named in a .def file); the
// interface is an abstract class in the slot order below, called with the compiler's default
// member convention (thiscall on 32-bit x86), with no virtual destructor.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace Launcher {

// The start-up module that runs when the command line names none.
constexpr wchar_t kDefaultStartUpModule[] = L"Main.dll";

// Export names, for GetProcAddress.
constexpr char kGetStartUpObjectExport[] = "GetStartUpObject";
constexpr char kDestroyStartUpObjectExport[] = "DestroyStartUpObject";

class IStartUpObject {
 public:
  // Slot 0. Runs the whole hall and returns when it ends; the result is the process's exit
  // code. commandLine is the process's command line after the program name and the blanks
  // that follow it (any "-d" argument included); showCommand is the start-up show command
  // (SW_SHOWDEFAULT when the process was given none).
  virtual int Run(HINSTANCE instance, const wchar_t* commandLine, int showCommand) = 0;

 protected:
  ~IStartUpObject() = default;
};

extern "C" {
// Required. Returns the start-up object, or null when there is nothing to run.
typedef IStartUpObject*(__cdecl* GetStartUpObjectFunction)();
// Optional. Destroys the object that GetStartUpObject returned, after Run has returned.
typedef void(__cdecl* DestroyStartUpObjectFunction)(IStartUpObject* object);
}

}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra
