// The scroll bar as a real window: its images cut from a picture by an XML resource file,
// drawn (read back by printing the window) and driven by mouse messages.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/SkinFiles.h"
#include "ui/scrollbar/SkinScrollBar.h"

using Ombra::CSkinScrollBar;

namespace {

const int kWidth = 15;
// Height of each image type's row in the picture, in type order.
const int kHeights[CSkinScrollBar::kImageTypes] = {15, 15, 10, 4, 1, 4, 6};

// Every image has a colour of its own: red from the type, green from the state.
uint32_t ColourOf(int type, int state) {
  return 0xFF000000u | (static_cast<uint32_t>(40 + type * 30) << 16) |
         (static_cast<uint32_t>(20 + state * 60) << 8) | 0x40u;
}

int RowTop(int type) {
  int top = 0;
  for (int t = 0; t < type; ++t) top += kHeights[t];
  return top;
}

std::string ResourceXml(const std::wstring& skip) {
  std::string xml = "<?xml version=\"1.0\"?>\n<ScrollBarResource>\n";
  for (int t = 0; t < CSkinScrollBar::kImageTypes; ++t) {
    for (int s = 0; s < CSkinScrollBar::kStates; ++s) {
      const std::wstring name = CSkinScrollBar::m_arrpImageNames[t][s];
      if (name == skip) continue;
      xml += "  <Rect name=\"" + std::string(name.begin(), name.end()) + "\" x=\"" +
             std::to_string(s * kWidth) + "\" y=\"" + std::to_string(RowTop(t)) +
             "\" cx=\"15\" cy=\"" + std::to_string(kHeights[t]) + "\"/>\n";
    }
  }
  // Incomplete and repeated entries change nothing.
  xml += "  <Rect name=\"BarMin_Normal\" x=\"0\" y=\"0\" cx=\"15\" cy=\"15\"/>\n";
  xml += "  <Rect name=\"BarMax_Normal\" x=\"0\" y=\"0\" cx=\"15\"/>\n";
  return xml + "</ScrollBarResource>\n";
}

class CRecordingHandler : public Ombra::IScrollBarEvent {
 public:
  void OnBarValueChaged(CSkinScrollBar*, int oldPosition, int newPosition) override {
    changes.push_back({oldPosition, newPosition});
  }
  std::vector<std::pair<int, int>> changes;
};

class ScrollBarWindowTest : public ::testing::Test {
 protected:
  ScrollBarWindowTest() : m_folder(L"ui_scrollbar_\x6EDA\x52A8") {
    m_picture = m_folder.File(L"bar.bmp");
    WriteBmp(m_picture, kWidth * CSkinScrollBar::kStates, RowTop(CSkinScrollBar::kImageTypes),
             [](int x, int y) {
               int type = 0;
               while (type + 1 < CSkinScrollBar::kImageTypes && y >= RowTop(type + 1)) ++type;
               return ColourOf(type, x / kWidth);
             });
    m_host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 300, nullptr, nullptr);
    bar.CreateEx(0, L"Static", L"bar", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, kWidth, 230,
                 m_host.m_hWnd, reinterpret_cast<HMENU>(1));
    bar.AddScrollBarEventHandler(&handler);
  }
  ~ScrollBarWindowTest() override {
    bar.DestroyWindow();
    m_host.DestroyWindow();
  }

  bool Load(const std::wstring& skip = L"") {
    const std::wstring xml = m_folder.File(L"bar" + std::to_wstring(++m_files) + L".xml");
    WriteText(xml, ResourceXml(skip));
    return bar.LoadResource(xml.c_str(), m_picture.c_str());
  }

  // The bar as it draws itself, 0x00RRGGBB at (x, y).
  uint32_t Pixel(int x, int y) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -230;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    bar.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const uint32_t value = static_cast<uint32_t*>(bits)[y * kWidth + x] & 0x00FFFFFFu;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return value;
  }
  static uint32_t Rgb(int type, int state) { return ColourOf(type, state) & 0x00FFFFFFu; }

  CGdiplusSession m_gdiplus;
  CSkinFolder m_folder;
  std::wstring m_picture;
  CWnd m_host;
  CSkinScrollBar bar;
  CRecordingHandler handler;
  int m_files = 0;
};

}  // namespace

TEST_F(ScrollBarWindowTest, DrawsArrowsTrackAndThumbFromTheResource) {
  ASSERT_TRUE(Load());
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);  // thumb 20 of the 200-pixel track
  EXPECT_EQ(Pixel(7, 3), Rgb(CSkinScrollBar::MinusArrow, 0));
  EXPECT_EQ(Pixel(7, 226), Rgb(CSkinScrollBar::PlusArrow, 0));
  EXPECT_EQ(Pixel(7, 120), Rgb(CSkinScrollBar::BackGround, 0));
  EXPECT_EQ(Pixel(7, 16), Rgb(CSkinScrollBar::BarMin, 0));  // the first cap wins its name
  EXPECT_EQ(Pixel(7, 24), Rgb(CSkinScrollBar::BarCenter, 0));
  const RECT thumb = bar.GetThumbRect();
  EXPECT_EQ(thumb.top, 15);
  EXPECT_EQ(thumb.bottom, 34);
  EXPECT_TRUE(handler.changes.empty());  // ranges clamp silently
}

TEST_F(ScrollBarWindowTest, ArrowsTrackAndThumbMoveThePosition) {
  ASSERT_TRUE(Load());
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 226));  // plus arrow
  EXPECT_EQ(bar.GetPlusArrowState(), CSkinScrollBar::Pressed);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 226));
  EXPECT_EQ(bar.GetBarPosition(), 100);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 3));  // minus arrow, clamped at 0
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 3));
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 3));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 3));
  EXPECT_EQ(bar.GetBarPosition(), 0);
  EXPECT_EQ(handler.changes, (std::vector<std::pair<int, int>>{{0, 100}, {100, 0}}));

  // The track's end is the largest position.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 210));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 210));
  EXPECT_EQ(bar.GetBarPosition(), 900);
  // Grab the thumb (now at the bottom) and drag it to the top.
  const RECT thumb = bar.GetThumbRect();
  const int grab = (thumb.top + thumb.bottom) / 2;
  bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(7, grab));
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, grab));
  EXPECT_EQ(bar.GetBarState(), CSkinScrollBar::Pressed);
  bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 0));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 0));
  EXPECT_EQ(bar.GetBarPosition(), 0);
}

// Once the bar range reaches the total there is nothing to scroll: the thumb is neither drawn
// nor hit where it was, and the arrow's last row, which the thumb's first row shared, is the
// arrow's again.
TEST_F(ScrollBarWindowTest, AThumbWithNothingToScrollIsNeitherDrawnNorHit) {
  ASSERT_TRUE(Load());
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);  // thumb in rows 15 to 34
  ASSERT_EQ(bar.GetThumbRect().top, 15);
  bar.SetBarRange(1000);
  EXPECT_EQ(Pixel(7, 20), Rgb(CSkinScrollBar::BackGround, 0));
  bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(7, 20));
  EXPECT_EQ(bar.GetBarState(), CSkinScrollBar::Normal);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 15));
  EXPECT_EQ(bar.GetBarState(), CSkinScrollBar::Normal);
  EXPECT_EQ(bar.GetMinusArrowState(), CSkinScrollBar::Pressed);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 15));
  EXPECT_EQ(bar.GetBarPosition(), 0);
  EXPECT_TRUE(handler.changes.empty());
}

// A bar made too short for its thumb: once its ranges are set again the thumb is neither drawn
// nor hit where it was last drawn, and track clicks measure with the length it was computed at.
TEST_F(ScrollBarWindowTest, AThumbThatStopsFittingIsNotHitAndKeepsItsLength) {
  ASSERT_TRUE(Load());
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);  // thumb in rows 15 to 34
  ASSERT_EQ(bar.GetThumbRect().top, 15);
  // 38 rows leave a track of 8 (rows 15 to 22); the thumb's three images need 9.
  bar.SetWindowPos(nullptr, 0, 0, kWidth, 38, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  bar.SetBarRange(50);
  const RECT thumb = bar.GetThumbRect();
  EXPECT_TRUE(IsRectEmpty(&thumb));
  EXPECT_EQ(Pixel(7, 18), Rgb(CSkinScrollBar::BackGround, 0));
  // With its 9 rows the thumb's centre would move over row 19 alone: a press above it gives
  // position 0, one below it the largest. Both presses lie where the thumb was (rows 15 to 34);
  // neither begins a drag.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 18));
  EXPECT_EQ(bar.GetBarState(), CSkinScrollBar::Normal);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 18));
  EXPECT_EQ(bar.GetBarPosition(), 0);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 21));
  EXPECT_EQ(bar.GetBarState(), CSkinScrollBar::Normal);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 21));
  EXPECT_EQ(handler.changes, (std::vector<std::pair<int, int>>{{0, 950}}));
}

TEST_F(ScrollBarWindowTest, AMissingStateImageHidesTheThumbInThatState) {
  ASSERT_TRUE(Load(L"BarMin_Hove"));
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);
  EXPECT_EQ(Pixel(7, 16), Rgb(CSkinScrollBar::BarMin, 0));
  bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(7, 20));  // over the thumb: Hove
  ASSERT_EQ(bar.GetBarState(), CSkinScrollBar::Hove);
  EXPECT_EQ(Pixel(7, 16), Rgb(CSkinScrollBar::BackGround, CSkinScrollBar::Hove));
}

TEST_F(ScrollBarWindowTest, UnreadableFilesLeaveAnEmptyBar) {
  ASSERT_TRUE(Load());
  const std::wstring missing = m_folder.File(L"none.bmp");
  const std::wstring xml = m_folder.File(L"ok.xml");
  WriteText(xml, ResourceXml(L""));
  EXPECT_FALSE(bar.LoadResource(xml.c_str(), missing.c_str()));
  const std::wstring broken = m_folder.File(L"broken.xml");
  WriteText(broken, "<ScrollBarResource><Rect name=\"x\"");
  EXPECT_FALSE(bar.LoadResource(broken.c_str(), m_picture.c_str()));
  bar.SetTotalRange(1000);
  bar.SetBarRange(100);
  EXPECT_EQ(Pixel(7, 3), 0u);  // nothing drawn over the cleared buffer
  // A click where the arrow was does not act as one.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 226));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 226));
  EXPECT_EQ(bar.GetPlusArrowState(), CSkinScrollBar::Normal);
}
