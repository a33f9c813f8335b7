/*
 * Makes the demo's 12-pixel font from the first of two families that is available, or returns
 * null. SavePng finds GDI+'s PNG encoder by its MIME type and saves the bitmap with it.
 */
#include "hostmodules/main/DemoPicture.h"

#include <cstdint>
#include <vector>

namespace Ombra {
namespace HostModules {
namespace MainModule {

std::unique_ptr<Gdiplus::Font> MakeDemoFont(int style) {
  static const wchar_t* const kFamilies[] = {L"\x5B8B\x4F53", L"WenQuanYi Zen Hei"};
  for (const wchar_t* name : kFamilies) {
    Gdiplus::FontFamily family(name);
    if (family.GetLastStatus() != Gdiplus::Ok || !family.IsAvailable()) continue;
    // UnitPixel keeps the size at 12 pixels whatever the display's DPI.
    auto font = std::make_unique<Gdiplus::Font>(&family, 12.0f, style, Gdiplus::UnitPixel);
    if (font->GetLastStatus() == Gdiplus::Ok && font->IsAvailable()) return font;
  }
  return nullptr;
}

bool SavePng(Gdiplus::Bitmap* bitmap, const std::wstring& path) {
  UINT count = 0;
  UINT bytes = 0;
  if (bitmap == nullptr || Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok ||
      bytes == 0)
    return false;
  // GetImageEncoders fills one block with the codec array followed by the strings it points to, so
  // the buffer is sized in bytes and kept alive while the encoders are used.
  std::vector<uint8_t> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (lstrcmpiW(encoders[i].MimeType, L"image/png") == 0) {
      return bitmap->Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
  }
  // Without a PNG encoder nothing is saved.
  return false;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
