// Windowless text and picture elements drawn with GDI+ by their host window: CSkinStatic, a
// label, and CImageStatic, a part of a picture scaled into the element. Neither owns its host;
// the picture is the caller's and must outlive the element's use of it. Host UI thread only.
#pragma once

#include <string>

#include "ui/layout/SkinText.h"
#include "ui/layout/WindowlessUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CSkinStatic : public CWindowlessUI {
 public:
  static constexpr int kTextInset = 2;  // text origin inside the element

  CSkinStatic();

  // Sets the host window and the element's rectangle, without redrawing.
  void Create(const CRect& rect, HWND host);
  void SetText(const wchar_t* text);
  void SetColor(Gdiplus::Color color);
  // name null keeps the family; redraws only when something changed.
  void SetFont(const wchar_t* name, int style, float size);
  SKINWORK_INLINE const std::wstring& GetText() const { return m_text; }

  // The text from the element's top-left, in its font; a family that is not installed falls
  // back (see SkinText.h) and no usable font at all skips the text.
  void Draw(Gdiplus::Graphics* graphics) override;

 private:
  std::wstring m_text;
  std::wstring m_fontName;
  Gdiplus::ARGB m_color;
  int m_fontStyle;
  float m_fontSize;  // pixels
};

class SKINWORK_API CImageStatic : public CWindowlessUI {
 public:
  CImageStatic();

  // False for a null picture (nothing changes); else the host is set and SetImage answers.
  bool Create(HWND host, Gdiplus::Rect dest, Gdiplus::Image* image, Gdiplus::Rect source);
  // Redraws the old area first; false, keeping the old picture, for a null picture or one
  // that failed to load.
  bool SetImage(Gdiplus::Rect dest, Gdiplus::Image* image, Gdiplus::Rect source);
  // Replaces the picture only, without redrawing.
  bool SetImage(Gdiplus::Image* image);
  SKINWORK_INLINE Gdiplus::Image* GetImage() const { return m_image; }

  void Draw(Gdiplus::Graphics* graphics) override;

 private:
  Gdiplus::Image* m_image;  // not owned
  Gdiplus::Rect m_source;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
