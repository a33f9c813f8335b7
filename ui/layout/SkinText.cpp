/*
 * Makes GDI+ fonts for skinned text and draws text with them. CreateSkinFont tries the requested
 * family, then the name of the generic sans-serif family, then kDefaultFontFamily. Each try goes
 * through FontOfName and FontOfFamily, which give null for any family or font that GDI+ reports as
 * failed or unavailable. DrawSkinText makes a new font on each call, so nothing is cached.
 */
#include "ui/layout/SkinText.h"

#include <cwchar>
#include <string>

namespace Ombra {
namespace Client {
namespace UI {

const wchar_t kDefaultFontFamily[] = L"\u5B8B\u4F53";  // 宋体

namespace {

std::unique_ptr<Gdiplus::Font> FontOfFamily(const Gdiplus::FontFamily* family, float size,
                                            int style) {
  // A family built from an unknown name reports its failure through GetLastStatus rather than by
  // failing to construct, so the status is read before anything else.
  if (family == nullptr || family->GetLastStatus() != Gdiplus::Ok || !family->IsAvailable())
    return nullptr;
  std::unique_ptr<Gdiplus::Font> font(new Gdiplus::Font(family, size, style, Gdiplus::UnitPixel));
  if (font->GetLastStatus() != Gdiplus::Ok || !font->IsAvailable()) return nullptr;
  return font;
}

std::unique_ptr<Gdiplus::Font> FontOfName(const wchar_t* name, float size, int style) {
  // A null or empty name gives null at once, which is also how an empty generic sans-serif name
  // passes on to the last fallback.
  if (name == nullptr || *name == L'\0') return nullptr;
  Gdiplus::FontFamily family(name);
  return FontOfFamily(&family, size, style);
}

// The name of the generic sans-serif family, empty when GDI+ has none (Wine). Asked through
// the flat API: the C++ wrapper caches the family in a global that outlives the host's GDI+.
std::wstring GenericSansSerifName() {
  Gdiplus::GpFontFamily* family = nullptr;
  if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&family) != Gdiplus::Ok ||
      family == nullptr) {
    return std::wstring();
  }
  WCHAR name[LF_FACESIZE] = {};
  const bool named =
      Gdiplus::DllExports::GdipGetFamilyName(family, name, LANG_NEUTRAL) == Gdiplus::Ok;
  // The family is freed whether or not naming worked, because the name is already in the local
  // buffer.
  Gdiplus::DllExports::GdipDeleteFontFamily(family);
  return named ? std::wstring(name) : std::wstring();
}

}  // namespace

std::unique_ptr<Gdiplus::Font> CreateSkinFont(const wchar_t* family, float size, int style) {
  // The negated test also catches NaN, which size <= 0 would let through: a size of -3 or NaN
  // becomes 12 px.
  if (!(size > 0)) size = kDefaultFontSize;
  if (auto font = FontOfName(family, size, style)) return font;
  if (auto font = FontOfName(GenericSansSerifName().c_str(), size, style)) return font;
  return FontOfName(kDefaultFontFamily, size, style);
}

bool DrawSkinText(Gdiplus::Graphics* graphics, const wchar_t* text, const Gdiplus::RectF& layout,
                  const SkinTextStyle& style) {
  if (graphics == nullptr || text == nullptr || *text == L'\0') return false;
  std::unique_ptr<Gdiplus::Font> font = CreateSkinFont(style.family, style.size, style.style);
  if (!font) return false;
  Gdiplus::SolidBrush brush{Gdiplus::Color(style.color)};
  const INT length = static_cast<INT>(std::wcslen(text));
  Gdiplus::Status status;
  // The point overload is used only when there is no format and both sides are non-positive. A
  // layout of 0 by 20 still goes through the rectangle overload.
  if (style.format == nullptr && layout.Width <= 0 && layout.Height <= 0) {
    status =
        graphics->DrawString(text, length, font.get(), Gdiplus::PointF(layout.X, layout.Y), &brush);
  } else {
    status = graphics->DrawString(text, length, font.get(), layout, style.format, &brush);
  }
  return status == Gdiplus::Ok;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
