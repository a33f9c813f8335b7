/*
 * A label and a picture element, each holding its content, rectangle and host window. Each calls
 * Redraw when what it shows changes and paints in Draw with GDI+ onto the graphics its host passes
 * in. Neither draws while it is hidden.
 */
#include "ui/controls/SkinStatic.h"

namespace Ombra {
namespace Client {
namespace UI {

// The label starts opaque black (alpha FF, colour channels 0), in the shared default family and
// size, with the regular style.
CSkinStatic::CSkinStatic()
    : m_fontName(kDefaultFontFamily),
      m_color(0xFF000000),
      m_fontStyle(Gdiplus::FontStyleRegular),
      m_fontSize(kDefaultFontSize) {}

void CSkinStatic::Create(const CRect& rect, HWND host) {
  m_host = host;
  m_rect = rect;
}

void CSkinStatic::SetText(const wchar_t* text) {
  // A null text becomes an empty string, so m_text always holds a valid string.
  m_text = text ? text : L"";
  Redraw();
}

void CSkinStatic::SetColor(Gdiplus::Color color) {
  m_color = color.GetValue();
  Redraw();
}

void CSkinStatic::SetFont(const wchar_t* name, int style, float size) {
  const std::wstring family = name ? std::wstring(name) : m_fontName;
  // For example, SetFont(nullptr, currentStyle, currentSize) keeps the family, matches on all
  // three values and returns without a redraw.
  if (family == m_fontName && style == m_fontStyle && size == m_fontSize) return;
  m_fontName = family;
  m_fontStyle = style;
  m_fontSize = size;
  Redraw();
}

void CSkinStatic::Draw(Gdiplus::Graphics* graphics) {
  if (!m_visible) return;
  SkinTextStyle style;
  style.family = m_fontName.c_str();
  style.size = m_fontSize;
  style.style = m_fontStyle;
  style.color = m_color;
  // The layout rectangle has zero width and height, so only its origin counts: kTextInset (2)
  // pixels in from the element's top-left corner.
  DrawSkinText(graphics, m_text.c_str(),
               Gdiplus::RectF(static_cast<Gdiplus::REAL>(m_rect.left + kTextInset),
                              static_cast<Gdiplus::REAL>(m_rect.top + kTextInset), 0, 0),
               style);
}

CImageStatic::CImageStatic() : m_image(nullptr), m_source(0, 0, 0, 0) {}

bool CImageStatic::Create(HWND host, Gdiplus::Rect dest, Gdiplus::Image* image,
                          Gdiplus::Rect source) {
  if (image == nullptr) return false;
  m_host = host;
  return SetImage(dest, image, source);
}

bool CImageStatic::SetImage(Gdiplus::Rect dest, Gdiplus::Image* image, Gdiplus::Rect source) {
  // This first Redraw marks the old rectangle before anything changes, so the old area is
  // repainted when the picture moves and also when the call fails.
  Redraw();
  // GetLastStatus reads and resets the picture's status.
  if (image == nullptr || image->GetLastStatus() != Gdiplus::Ok) return false;
  // The dest X, Y, Width and Height become left, top, right and bottom; for example (10,20,30,40)
  // gives {10,20,40,60}.
  m_rect = RECT{dest.X, dest.Y, dest.X + dest.Width, dest.Y + dest.Height};
  m_image = image;
  m_source = source;
  Redraw();
  return true;
}

bool CImageStatic::SetImage(Gdiplus::Image* image) {
  m_image = image;
  return true;
}

void CImageStatic::Draw(Gdiplus::Graphics* graphics) {
  if (!m_visible || m_image == nullptr || graphics == nullptr) return;
  // The m_source part of the picture, in pixels, is scaled to fill m_rect.
  graphics->DrawImage(m_image, ToGdiplusRect(m_rect), m_source.X, m_source.Y, m_source.Width,
                      m_source.Height, Gdiplus::UnitPixel);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
