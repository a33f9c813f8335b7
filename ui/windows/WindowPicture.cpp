/*
 * Captures a window and its visible child windows into one 32-bit top-down DIB by sending
 * WM_PRINTCLIENT to each and combining the results. PrintInto recurses: each window prints into
 * its own buffer, its children are printed into that buffer at their client-relative offsets from
 * the bottom of the z-order up, and the buffer is then copied to the target. CWindowPicture owns
 * the outer bitmap and reads its pixels straight from the DIB memory.
 */
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFF;

HBITMAP MakeBitmap(int width, int height, uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, which is why Rgb indexes y * width + x.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* data = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  *bits = static_cast<uint32_t*>(data);
  return bitmap;
}

// Prints window's client area and, over it, its visible children into dc at (x, y).
void PrintInto(HWND window, HDC target, int x, int y) {
  RECT client;
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  uint32_t* bits = nullptr;
  HBITMAP bitmap = MakeBitmap(client.right, client.bottom, &bits);
  if (bitmap == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child != nullptr;
       child = GetWindow(child, GW_HWNDPREV)) {
    if (!IsWindowVisible(child)) continue;
    RECT place;
    GetWindowRect(child, &place);
    // Example: a parent client origin at screen (300, 200) and a child at (310, 220) give the
    // offset (10, 20).
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
    PrintInto(child, dc, place.left, place.top);
  }
  BitBlt(target, x, y, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace

CWindowPicture::CWindowPicture() = default;

CWindowPicture::~CWindowPicture() { Release(); }

void CWindowPicture::Release() {
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_bits = nullptr;
  m_width = m_height = 0;
}

bool CWindowPicture::Print(HWND window) {
  Release();
  RECT client;
  if (window == nullptr || !IsWindow(window) || !GetClientRect(window, &client)) return false;
  if (client.right <= 0 || client.bottom <= 0) return false;
  m_bitmap = MakeBitmap(client.right, client.bottom, &m_bits);
  if (m_bitmap == nullptr) return false;
  m_width = client.right;
  m_height = client.bottom;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, m_bitmap);
  PrintInto(window, dc, 0, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  // GDI may batch drawing, so the flush must happen before Rgb reads the DIB memory directly.
  GdiFlush();
  return true;
}

uint32_t CWindowPicture::Rgb(int x, int y) const {
  if (m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_bits[y * m_width + x] & kRgbMask;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
