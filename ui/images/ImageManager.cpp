/*
 * Reads XML skin descriptions into named bundles of source rectangles that point into shared GDI+
 * pictures, and answers lookups by bundle and image name. AddImageBundles loads one XML file,
 * checks that its "file" attribute stays inside the module directory and loads that picture.
 * LoadBundles then turns each "bundle" element into a CImageBundle, whose LoadImageW fills a map
 * from image name to rectangle. The lazily created singleton owns every picture and every bundle,
 * while bundles only borrow their picture. Lookups run GetImage, then GetImageBundle, then
 * CImageBundle::GetImage.
 */
#include "ui/images/ImageManager.h"

#include "ui/layout/SkinGdiplus.h"

#include <tinyxml.h>

#include "utility/Path.h"
#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

const char kImageBundles[] = "imagebundles";
const char kFile[] = "file";
const char kBundle[] = "bundle";
const char kImage[] = "image";
const char kName[] = "name";
const char kX[] = "x";
const char kY[] = "y";
const char kCx[] = "cx";
const char kCy[] = "cy";

// A "name" attribute that converts to a non-empty wide string.
bool ReadName(const TiXmlElement* element, std::wstring& name) {
  // A failed conversion or an empty result both reject the element.
  return Utility::Utf8ToWideString(element->Attribute(kName), name) && !name.empty();
}

}  // namespace

// Null until the first GetInstance, and again after DestroyInstance.
CImageManager* CImageManager::ms_pImageManager = nullptr;

CImageBundle::CImageBundle(Gdiplus::Image* picture) : m_picture(picture) {}

CImageBundle::~CImageBundle() = default;

// The outputs are written only on a hit, so on a miss the caller's variables keep their old
// values; an image stored as 10,0,16,16 writes x=10, y=0, cx=16, cy=16.
Gdiplus::Image* CImageBundle::GetImage(const wchar_t* imageName, int* x, int* y, int* cx, int* cy) {
  if (m_picture == nullptr || imageName == nullptr) return nullptr;
  const auto found = m_images.find(imageName);
  if (found == m_images.end()) return nullptr;
  if (x != nullptr) *x = found->second.x;
  if (y != nullptr) *y = found->second.y;
  if (cx != nullptr) *cx = found->second.cx;
  if (cy != nullptr) *cy = found->second.cy;
  return m_picture;
}

bool CImageBundle::LoadImageW(TiXmlElement* bundleElement) {
  if (bundleElement == nullptr) return false;
  for (TiXmlElement* image = bundleElement->FirstChildElement(kImage); image != nullptr;
       image = image->NextSiblingElement(kImage)) {
    std::wstring name;
    const char* x = image->Attribute(kX);
    const char* y = image->Attribute(kY);
    const char* cx = image->Attribute(kCx);
    const char* cy = image->Attribute(kCy);
    // An element that lacks any of the five attributes is skipped silently; atoi turns non-numeric
    // text into 0, so x="abc" gives x=0.
    if (!ReadName(image, name) || x == nullptr || y == nullptr || cx == nullptr || cy == nullptr) {
      continue;
    }
    // emplace never overwrites, so of two images with one name the first keeps its rectangle.
    m_images.emplace(name, ImageRect{atoi(x), atoi(y), atoi(cx), atoi(cy)});  // first one stays
  }
  // The map is never cleared, so a second call adds to what the first one read.
  return !m_images.empty();
}

CImageManager::CImageManager() = default;

CImageManager::~CImageManager() {
  // Bundles go first; they only borrow the pictures, which are freed afterwards.
  for (auto& entry : m_bundles) delete entry.second;
  for (Gdiplus::Image* picture : m_pictures) delete picture;
}

CImageManager* CImageManager::GetInstance() {
  if (ms_pImageManager == nullptr) ms_pImageManager = new CImageManager();
  return ms_pImageManager;
}

void CImageManager::DestroyInstance() {
  // Every picture and bundle handed out earlier is freed here; the next GetInstance starts an
  // empty manager.
  delete ms_pImageManager;
  ms_pImageManager = nullptr;
}

bool CImageManager::IsConfinedPictureName(const std::wstring& name) {
  // A colon rejects drive prefixes such as "C:" and stream names such as "a.png:s".
  if (name.empty() || name.find(L':') != std::wstring::npos) return false;
  std::size_t start = 0;
  // The "<=" lets a trailing separator yield a final empty part: "a/" checks "a" and then "". When
  // end reaches size, start becomes size + 1 and the loop stops.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring part = name.substr(start, end - start);
    // Windows drops trailing dots and blanks, so "..." and ". ." climb like "..".
    const bool dotsOnly = part.find_first_not_of(L". ") == std::wstring::npos;
    // "..", "..." and ". ." are rejected, while "." and blank-only parts pass; "skins/./x.png"
    // passes and "skins/../x.png" fails.
    if (dotsOnly && part.find(L'.') != std::wstring::npos && part != L".") return false;
    start = end + 1;
  }
  return true;
}

void CImageManager::AddImageBundles(const wchar_t* xmlPath) {
  TiXmlDocument document;
  // A null path, or a file that does not load, adds nothing.
  if (xmlPath == nullptr || !Utility::LoadXmlDocument(document, Utility::CPath(xmlPath))) return;
  TiXmlElement* root = document.FirstChildElement(kImageBundles);
  if (root == nullptr) return;
  std::wstring file;
  if (!Utility::Utf8ToWideString(root->Attribute(kFile), file) || file.empty()) return;
  if (!IsConfinedPictureName(file)) return;
  // Resolved against the module directory, not the folder of the XML file.
  const Utility::CPath picturePath = Utility::GetModuleDirectory().Combine(file);
  if (!picturePath.IsValid()) return;
  Gdiplus::Image* picture = new Gdiplus::Image(picturePath.GetString());
  // The GDI+ constructor does not throw, so a missing or unreadable picture shows up only in its
  // status.
  if (picture->GetLastStatus() != Gdiplus::Ok) {
    delete picture;
    return;
  }
  // The picture is kept even when none of its bundles loads, and it stays owned until destruction.
  m_pictures.push_back(picture);
  LoadBundles(root, picture);
}

void CImageManager::LoadBundles(TiXmlElement* imageBundlesElement, Gdiplus::Image* picture) {
  for (TiXmlElement* element = imageBundlesElement->FirstChildElement(kBundle); element != nullptr;
       element = element->NextSiblingElement(kBundle)) {
    std::wstring name;
    if (!ReadName(element, name)) continue;
    CImageBundle* bundle = new CImageBundle(picture);
    // The short circuit tries emplace only for a bundle that read an image. A name that is already
    // taken, even one from an earlier file, keeps its first bundle.
    if (!bundle->LoadImageW(element) || !m_bundles.emplace(name, bundle).second) {
      delete bundle;  // empty, or a bundle of that name came first
    }
  }
}

CImageBundle* CImageManager::GetImageBundle(const wchar_t* bundleName) {
  if (bundleName == nullptr) return nullptr;
  // Exact, case-sensitive match through the std::map key.
  const auto found = m_bundles.find(bundleName);
  return found != m_bundles.end() ? found->second : nullptr;
}

Gdiplus::Image* CImageManager::GetImage(const wchar_t* bundleName, const wchar_t* imageName, int* x,
                                        int* y, int* cx, int* cy) {
  CImageBundle* bundle = GetImageBundle(bundleName);
  // Null when either name is unknown.
  return bundle != nullptr ? bundle->GetImage(imageName, x, y, cx, cy) : nullptr;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
