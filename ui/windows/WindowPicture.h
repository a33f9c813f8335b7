// CWindowPicture: a window and its visible children printed (WM_PRINTCLIENT) into one 32-bit
// top-down bitmap, each child printed on its own and copied in at its place, bottom of the
// z-order first. For pictures of headless runs (Wine's null driver keeps no screen) and pixel
// checks. Owns its bitmap; one thread; the window is only read.
#pragma once

#include <cstdint>

#include "ui/layout/SkinworkExport.h"

#include <windows.h>

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CWindowPicture {
 public:
  CWindowPicture();
  ~CWindowPicture();
  CWindowPicture(const CWindowPicture&) = delete;
  CWindowPicture& operator=(const CWindowPicture&) = delete;

  // Prints the client area of window; false (and no picture) when it is not a window or has
  // no area.
  bool Print(HWND window);

  SKINWORK_INLINE int Width() const { return m_width; }
  SKINWORK_INLINE int Height() const { return m_height; }
  SKINWORK_INLINE HBITMAP Bitmap() const { return m_bitmap; }
  // 0x00RRGGBB of a pixel (alpha dropped: GDI leaves it 0); 0 outside the picture.
  uint32_t Rgb(int x, int y) const;

 private:
  void Release();

  HBITMAP m_bitmap = nullptr;
  uint32_t* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
