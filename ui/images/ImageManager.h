// Image bundles: named source rectangles inside shared skin pictures, described by XML files
// ("imagebundles" with a "file" attribute, "bundle" children, "image" grandchildren).
// CImageManager is the process-wide owner of every picture and bundle, from the first
// GetInstance to DestroyInstance; returned pictures stay valid until then. UI thread only,
// no locks. GDI+ must be started by the host first.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ui/layout/SkinworkExport.h"

class TiXmlElement;
namespace Gdiplus {
class Image;
}

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CImageBundle {
 public:
  // picture is shared with the other bundles of its file and not owned.
  explicit CImageBundle(Gdiplus::Image* picture);
  virtual ~CImageBundle();
  CImageBundle(const CImageBundle&) = delete;
  CImageBundle& operator=(const CImageBundle&) = delete;

  // The picture with the image's source rectangle written through the pointers (null ones
  // skipped), or null, with nothing written, without picture or image.
  Gdiplus::Image* GetImage(const wchar_t* imageName, int* x, int* y, int* cx, int* cy);
  // Reads the "image" children of a "bundle" element; true when the bundle holds an image.
  bool LoadImageW(TiXmlElement* bundleElement);

 private:
  struct ImageRect {
    int x, y, cx, cy;
  };
  std::map<std::wstring, ImageRect> m_images;
  Gdiplus::Image* m_picture;
};

class SKINWORK_API CImageManager {
 public:
  static CImageManager* GetInstance();
  static void DestroyInstance();

  // Loads one XML file (wide path) and its picture; failures add nothing.
  void AddImageBundles(const wchar_t* xmlPath);
  CImageBundle* GetImageBundle(const wchar_t* bundleName);
  Gdiplus::Image* GetImage(const wchar_t* bundleName, const wchar_t* imageName, int* x, int* y,
                           int* cx, int* cy);

  // True when a "file" attribute names a file inside the program folder: relative, with no
  // drive, stream or ".." part. Skin files come with downloaded skins.
  static bool IsConfinedPictureName(const std::wstring& name);

  static CImageManager* ms_pImageManager;

 protected:
  CImageManager();
  virtual ~CImageManager();
  void LoadBundles(TiXmlElement* imageBundlesElement, Gdiplus::Image* picture);

 private:
  CImageManager(const CImageManager&) = delete;
  CImageManager& operator=(const CImageManager&) = delete;

  std::map<std::wstring, CImageBundle*> m_bundles;
  std::vector<Gdiplus::Image*> m_pictures;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
