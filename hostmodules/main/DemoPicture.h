// What the picture-making demo parts share: the font the demo text is drawn in, and saving a
// GDI+ bitmap as PNG. GDI+ must be started by the caller.
#pragma once

#include <windows.h>
#include <objidl.h>  // IStream and PROPID, which WIN32_LEAN_AND_MEAN leaves out
#include <gdiplus.h>

#include <memory>
#include <string>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// 12-pixel text in the first of the demo's families that GDI+ can make (宋体 first; GDI+ under
// Wine knows only the families fontconfig knows, hence a second); null without one.
std::unique_ptr<Gdiplus::Font> MakeDemoFont(int style);

// False when the bitmap is null or the system has no PNG encoder.
bool SavePng(Gdiplus::Bitmap* bitmap, const std::wstring& path);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
