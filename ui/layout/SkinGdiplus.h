// GDI+ for the UI library: its C++ classes over the flat API. The lean Windows headers leave
// out the property ids GDI+ needs, so objidl.h comes first. GDI+ is started and stopped by the
// host, never by the library.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

// A Win32 rectangle as a GDI+ one (x, y, width, height).
inline Gdiplus::Rect ToGdiplusRect(const RECT& r) {
  return Gdiplus::Rect(static_cast<INT>(r.left), static_cast<INT>(r.top),
                       static_cast<INT>(r.right - r.left), static_cast<INT>(r.bottom - r.top));
}
