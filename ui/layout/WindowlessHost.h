// IWindowlessHost: a window that draws windowless elements and feeds them its input (the
// skinned window and the skinned dialog). An element whose parent is such a window registers
// itself here and paints into the window's handle. Not exported on its own: it is a base of the
// exported window classes. Host UI thread only.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace UI {

class CWindowlessUI;

class IWindowlessHost {
 public:
  // Appends the element; an element already in the list stays where it is (never twice).
  virtual void AddWindowlessChild(CWindowlessUI* child) = 0;
  virtual void RemoveWindowlessChild(CWindowlessUI* child) = 0;
  // The window the elements paint into; null while the window does not exist yet.
  virtual HWND GetHostWindow() = 0;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
