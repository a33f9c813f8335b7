// Image bundles loaded from real XML files and pictures below the program folder.
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/SkinFiles.h"
#include "tests/support/HostileXml.h"
#include "ui/images/ImageManager.h"
#include "utility/XmlConfig.h"

namespace ImageManagerTestCases {
using namespace Ombra::Client::UI;

namespace {

// The first call, with a null buffer and length -1, returns the byte count including the
// terminating nul. The second call fills the buffer, and the resize drops that nul. For example,
// L"ab" gives size 3 and then "ab".
std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size) - 1);
  return out;
}

// Wraps bundle markup in an imagebundles root whose file attribute carries the picture name as
// UTF-8, matching the declared encoding.
std::string BundleFile(const std::wstring& picture, const std::string& bundles) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<imagebundles file=\"" + Utf8(picture) +
         "\">" + bundles + "</imagebundles>";
}

class ImageManagerTest : public ::testing::Test {
 protected:
  // Writes an 8 x 8 bitmap whose pixels all have one colour value. The test that checks GetWidth()
  // expects this width of 8.
  ImageManagerTest() : m_folder(L"ui_images") {
    m_picture = m_folder.File(L"skin.bmp");
    WriteBmp(m_picture, 8, 8, [](int, int) { return 0xFF00FF00u; });
  }
  // Destroying the singleton after each test means the next test's GetInstance() starts with no
  // bundles left over from this one.
  ~ImageManagerTest() override { CImageManager::DestroyInstance(); }

  // The picture's name as a "file" attribute: relative to the program folder.
  std::wstring PictureName() const { return m_folder.Relative() + L"\\skin.bmp"; }

  // Writes the XML into the test folder and feeds its full path to the singleton, which
  // GetInstance() creates on demand. The path is returned for callers that want it.
  std::wstring AddFile(const std::wstring& name, const std::string& xml) {
    const std::wstring path = m_folder.File(name);
    WriteText(path, xml);
    CImageManager::GetInstance()->AddImageBundles(path.c_str());
    return path;
  }

  // Members are built in declaration order, so the GDI+ session exists before the picture is
  // written. The destructor body runs before any member is destroyed, so the manager's pictures
  // are released while the session is still alive.
  CGdiplusSession m_gdiplus;
  CSkinFolder m_folder;
  std::wstring m_picture;
};

}  // namespace

// The name "ok" is defined twice in first.xml, and bundle "common" is defined again in second.xml.
// The expected 1,2,3,4 shows that the first definition wins in both places. Bundle "other" from
// the second file is still added.
TEST_F(ImageManagerTest, FirstBundleOfANameWinsAcrossFiles) {
  AddFile(
      L"first.xml",
      BundleFile(PictureName(),
                 "<bundle name=\"common\"><image name=\"ok\" x=\"1\" y=\"2\" cx=\"3\" cy=\"4\"/>"
                 "<image name=\"ok\" x=\"9\" y=\"9\" cx=\"9\" cy=\"9\"/></bundle>"));
  AddFile(
      L"second.xml",
      BundleFile(
          PictureName(),
          "<bundle name=\"common\"><image name=\"ok\" x=\"5\" y=\"6\" cx=\"7\" cy=\"8\"/></bundle>"
          "<bundle name=\"other\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  // The -1 starting values show that a successful lookup really wrote all four outputs.
  int x = -1, y = -1, cx = -1, cy = -1;
  Gdiplus::Image* picture =
      CImageManager::GetInstance()->GetImage(L"common", L"ok", &x, &y, &cx, &cy);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 8u);
  EXPECT_EQ((x == 1 && y == 2 && cx == 3 && cy == 4), true)
      << x << "," << y << "," << cx << "," << cy;
  EXPECT_NE(CImageManager::GetInstance()->GetImageBundle(L"other"), nullptr);
}

// Rows tested: a bundle whose only image lacks cy is not registered, a nameless bundle is skipped,
// and in "mixed" the nameless image is dropped while "c" is kept even though its x is not a
// number.
TEST_F(ImageManagerTest, IncompleteImagesAndBundlesAreSkipped) {
  AddFile(L"partial.xml",
          BundleFile(PictureName(),
                     "<bundle name=\"nocy\"><image name=\"a\" x=\"1\" y=\"1\" cx=\"1\"/></bundle>"
                     "<bundle><image name=\"b\" x=\"1\" y=\"1\" cx=\"1\" cy=\"1\"/></bundle>"
                     "<bundle name=\"mixed\"><image x=\"1\" y=\"1\" cx=\"1\" cy=\"1\"/>"
                     "<image name=\"c\" x=\"junk\" y=\"2\" cx=\"3\" cy=\"4\"/></bundle>"));
  CImageManager* manager = CImageManager::GetInstance();
  EXPECT_EQ(manager->GetImageBundle(L"nocy"), nullptr);
  int x = 77, y = 77, cx = 77, cy = 77;
  EXPECT_EQ(manager->GetImage(L"mixed", L"missing", &x, &y, &cx, &cy), nullptr);
  // A failed lookup leaves every output untouched, so the sum stays at 4 * 77.
  EXPECT_EQ(x + y + cx + cy, 4 * 77);
  ASSERT_NE(manager->GetImage(L"mixed", L"c", &x, &y, &cx, &cy), nullptr);
  EXPECT_EQ(x, 0);  // a number that is not one reads as 0
  EXPECT_EQ(manager->GetImage(L"unknown", L"c", &x, &y, &cx, &cy), nullptr);
}

TEST_F(ImageManagerTest, PictureNamesResolveBelowTheProgramFolderOnly) {
  // The same picture reached with and without a leading backslash.
  AddFile(
      L"plain.xml",
      BundleFile(
          PictureName(),
          "<bundle name=\"plain\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  AddFile(
      L"slash.xml",
      BundleFile(
          L"\\" + PictureName(),
          "<bundle name=\"slash\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  CImageManager* manager = CImageManager::GetInstance();
  EXPECT_NE(manager->GetImageBundle(L"plain"), nullptr);
  EXPECT_NE(manager->GetImageBundle(L"slash"), nullptr);

  // A picture that exists beside the program folder is never reached from a skin file.
  const std::wstring outside =
      ProgramFolder() + L"\\..\\ui_outside_" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
  ASSERT_TRUE(WriteBmp(outside, 2, 2, [](int, int) { return 0xFFFFFFFFu; }));
  const std::wstring climb = L"..\\ui_outside_" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
  AddFile(
      L"climb.xml",
      BundleFile(
          climb,
          "<bundle name=\"climb\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  // substr(3) drops the leading "..\" of climb, so this name first descends into the skin folder
  // and then climbs out twice before naming the same file.
  AddFile(L"climb2.xml", BundleFile(m_folder.Relative() + L"\\..\\..\\" + climb.substr(3),
                                    "<bundle name=\"climb2\"><image name=\"i\" x=\"0\" y=\"0\" "
                                    "cx=\"1\" cy=\"1\"/></bundle>"));
  AddFile(L"absolute.xml", BundleFile(outside,
                                      "<bundle name=\"absolute\"><image name=\"i\" x=\"0\" y=\"0\" "
                                      "cx=\"1\" cy=\"1\"/></bundle>"));
  // The file is deleted once all three skin files have been added, so the checks that follow only
  // see what was registered.
  DeleteFileW(outside.c_str());
  EXPECT_EQ(manager->GetImageBundle(L"climb"), nullptr);
  EXPECT_EQ(manager->GetImageBundle(L"climb2"), nullptr);
  EXPECT_EQ(manager->GetImageBundle(L"absolute"), nullptr);

  // "a..b.png" is accepted because ".." is not a whole component there. Rejected names include
  // "..", "..." as a component, a forward-slash climb, a drive prefix, a colon stream suffix and
  // an empty name.
  const struct {
    const wchar_t* name;
    bool confined;
  } names[] = {
      {L"skin\\a.png", true},       {L"\\skin\\a.png", true},
      {L".\\a.png", true},          {L"a..b.png", true},
      {L"..\\a.png", false},        {L"skin/../../a.png", false},
      {L"skin\\...\\a.png", false}, {L"C:\\a.png", false},
      {L"a.png:stream", false},     {L"", false},
  };
  for (const auto& n : names) {
    EXPECT_EQ(CImageManager::IsConfinedPictureName(n.name), n.confined)
        << static_cast<int>(n.confined);
  }
}

// The XML file's name holds characters outside the ANSI code page, and it still loads. A missing
// picture, a truncated document, a null path and a nonexistent path each add nothing.
TEST_F(ImageManagerTest, FilesOutsideTheAnsiCodePageLoadAndBadFilesAddNothing) {
  AddFile(
      L"\x76AE\x80A4-skin.xml",
      BundleFile(
          PictureName(),
          "<bundle name=\"wide\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  AddFile(
      L"nopicture.xml",
      BundleFile(
          m_folder.Relative() + L"\\missing.bmp",
          "<bundle name=\"nopic\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"/></bundle>"));
  AddFile(L"broken.xml", "<imagebundles file=\"x\"><bundle name=\"broken\">");
  CImageManager::GetInstance()->AddImageBundles(nullptr);
  CImageManager::GetInstance()->AddImageBundles(L"Z:\\no\\such\\file.xml");
  CImageManager* manager = CImageManager::GetInstance();
  EXPECT_NE(manager->GetImageBundle(L"wide"), nullptr);
  EXPECT_EQ(manager->GetImageBundle(L"nopic"), nullptr);
  EXPECT_EQ(manager->GetImageBundle(L"broken"), nullptr);

  // DestroyInstance() clears the static pointer, and the next GetInstance() builds a fresh, empty
  // manager.
  CImageManager::DestroyInstance();
  EXPECT_EQ(CImageManager::ms_pImageManager, nullptr);
  EXPECT_EQ(CImageManager::GetInstance()->GetImageBundle(L"wide"), nullptr);
}

// A bundle file nested 100,000 levels deep, in each way a scanner reads as shallow, adds
// nothing, not even the bundle before the nesting, and ends no thread.
TEST_F(ImageManagerTest, DeeplyNestedFilesAreRefusedWhole) {
  // The same deep.xml is rewritten and added again for each shape. Bundle "before" is never
  // registered by any shape, so an earlier iteration cannot hide a failure in a later one.
  for (const Ombra::TestSupport::DeepXmlShape& shape : Ombra::TestSupport::kDeepXmlShapes) {
    AddFile(L"deep.xml", BundleFile(PictureName(),
                                    "<bundle name=\"before\"><image name=\"i\" x=\"0\" y=\"0\" "
                                    "cx=\"1\" cy=\"1\"/></bundle>" +
                                        shape.Build(100000)));
    EXPECT_EQ(CImageManager::GetInstance()->GetImageBundle(L"before"), nullptr) << shape.name;
  }
}

// An image with as many attributes as the loader's cap is read; a file with an image of 20,000
// stops at the cap and adds nothing, not even the bundle before that image.
TEST_F(ImageManagerTest, AFileWithMoreAttributesOnAnElementThanTheCapIsRefusedWhole) {
  // Builds one bundle whose single image carries "attributes" attributes in total: its own five
  // plus attributes - 5 filler ones. With 5, no filler is added.
  const auto bundle = [](const char* name, int attributes) {
    // The image's own five attributes, then a0="" a1="" ... up to the count.
    return std::string("<bundle name=\"") + name +
           "\"><image name=\"i\" x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"" +
           Ombra::TestSupport::ManyAttributes(attributes - 5) + "/></bundle>";
  };
  AddFile(L"wide.xml",
          BundleFile(PictureName(), bundle("atcap", Ombra::Client::Utility::kMaxXmlAttributes)));
  // Bundle "before" has no extra attributes, yet it is missing afterwards, because the flood later
  // in the same file refuses the whole file.
  AddFile(L"flood.xml",
          BundleFile(PictureName(),
                     bundle("before", 5) + bundle("flood", Ombra::TestSupport::kAttributeFlood)));
  EXPECT_NE(CImageManager::GetInstance()->GetImageBundle(L"atcap"), nullptr);
  EXPECT_EQ(CImageManager::GetInstance()->GetImageBundle(L"before"), nullptr);
  EXPECT_EQ(CImageManager::GetInstance()->GetImageBundle(L"flood"), nullptr);
}

}  // namespace ImageManagerTestCases
