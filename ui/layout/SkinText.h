// Text of the skinned controls: a GDI+ font made from a family name that may not be installed,
// and the one drawing call every control's text goes through. A family that cannot be made
// falls back to the generic sans-serif family, then to the library's default family; when no
// font can be made at all (Wine finds only fonts fontconfig knows) the text is skipped. Host UI
// thread; nothing is kept between calls.
#pragma once

#include <memory>

#include "ui/layout/SkinGdiplus.h"

namespace Ombra {
namespace Client {
namespace UI {

// The library's default text font: family "宋体", 12 px, regular.
extern const wchar_t kDefaultFontFamily[];
constexpr float kDefaultFontSize = 12.0f;

// A usable font of the family (size in pixels, GDI+ style bits), or of a fallback; null when
// none can be made.
std::unique_ptr<Gdiplus::Font> CreateSkinFont(const wchar_t* family, float size, int style);

struct SkinTextStyle {
  const wchar_t* family = kDefaultFontFamily;
  float size = kDefaultFontSize;
  int style = 0;
  Gdiplus::ARGB color = 0xFF000000;
  const Gdiplus::StringFormat* format = nullptr;
};

// Draws text into layout (or from its top-left when format is null and layout has no size).
// Returns false, drawing nothing, when there is no graphics, no text or no usable font.
bool DrawSkinText(Gdiplus::Graphics* graphics, const wchar_t* text, const Gdiplus::RectF& layout,
                  const SkinTextStyle& style);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
