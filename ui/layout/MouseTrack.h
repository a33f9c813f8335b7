// Asks for hover and/or leave reports of the mouse over window (TME_HOVER, TME_LEAVE) with a
// hover time of 1 ms, as every skinned window does when the mouse first moves over it. Returns
// whether the request was taken (the "armed" flag of the caller). UI thread of the window.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace UI {

constexpr DWORD kMouseHoverTimeMs = 1;

inline BOOL TrackMouse(HWND window, DWORD flags) {
  TRACKMOUSEEVENT track{sizeof(track), flags, window, kMouseHoverTimeMs};
  return TrackMouseEvent(&track);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
