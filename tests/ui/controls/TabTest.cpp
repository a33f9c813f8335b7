// The skinned tab strip under Wine's null driver: placing, activation and closing driven by
// posted mouse input, hit tests where tabs overlap, and its buffered picture read back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/SkinworkTest.h"
#include "ui/controls/SkinTab.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

// Records every activation as a (new id, old id) pair and every closing id, in the order they
// arrive. Each closing request is answered with allow, so a test decides whether the close goes
// on.
class TabRecorder : public ISkinTabEvent {
 public:
  std::vector<std::pair<long, long>> activations;
  std::vector<long> closings;
  // TRUE lets a closing tab go; a test sets FALSE to refuse the close.
  BOOL allow = TRUE;
  void OnTabActivating(long newId, long oldId) override { activations.emplace_back(newId, oldId); }
  void OnTabClosing(long id, BOOL* allowClose) override {
    closings.push_back(id);
    *allowClose = allow;
  }
};

// Each test gets a host window and a 300 x 30 strip at the host's top-left. The recorder is
// installed before any tab exists, so the activation that the first insert causes is recorded too.
class TabTest : public SkinworkTest {
 protected:
  void SetUp() override {
    SkinworkTest::SetUp();
    ASSERT_TRUE(host.Make());
    ASSERT_TRUE(tab.Create(&host, RECT{0, 0, 300, 30}, 7));
    tab.SetEventHandler(&recorder);
  }
  void TearDown() override {
    // The strip is destroyed before the host that holds it. The base then drains the queue and
    // shuts GDI+ down.
    tab.DestroyWindow();
    host.DestroyWindow();
    SkinworkTest::TearDown();
  }
  // A click (down, up) in the middle of tab id.
  void ClickOn(long id) {
    // Aims at the middle of the tab's rectangle, away from the edges that may overlap a neighbour.
    // For example, {5, 0, 45, 30} gives the point (25, 15).
    const RECT r = tab.GetItemRect(id);
    PostMouse(tab, WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
    PostMouse(tab, WM_LBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The same down-then-up pair with the middle button. The overlap test below shows that a
  // WM_MBUTTONUP alone is enough to close the tab it hits.
  void MiddleClickOn(long id) {
    const RECT r = tab.GetItemRect(id);
    PostMouse(tab, WM_MBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_MBUTTON);
    PostMouse(tab, WM_MBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  HostWindow host;
  CSkinTab tab;
  TabRecorder recorder;
};

// The first tab starts at the margin, and each later one at the previous left plus the previous
// width minus the overlay. With margin 5 and overlay 10 that gives 5, 5+40-10=35, 35+50-10=75.
// With overlay 0 the tabs sit edge to edge, and no widths give no positions.
TEST(TabPositions, TabsOverlapTheirLeftNeighbour) {
  EXPECT_EQ(TabPositions({40, 50, 60}, 5, 10), (std::vector<int>{5, 35, 75}));
  EXPECT_EQ(TabPositions({40, 50}, 0, 0), (std::vector<int>{0, 40}));
  EXPECT_TRUE(TabPositions({}, 5, 10).empty());
}

// Ids follow the order of the insert calls, not the order of the tabs. "second" gets 3 but sits
// between 1 and 2.
TEST_F(TabTest, TabsArePlacedInOrderWithMarginAndOverlay) {
  const long a = tab.InsertItem(L"first", false, false);
  const long c = tab.InsertItem(L"third", false, false);
  const long b = tab.InsertItem(L"second", false, false, c);   // before "third"
  const long d = tab.InsertItem(L"fourth", false, false, 99);  // no such id: at the end
  EXPECT_EQ((std::vector<long>{a, b, c, d}), (std::vector<long>{1, 3, 2, 4}));
  tab.SetLeftMargin(5);
  tab.SetItemOverlay(10);
  // The rectangles already reflect the margin and overlay set just above.
  const RECT ra = tab.GetItemRect(a), rb = tab.GetItemRect(b), rc = tab.GetItemRect(c),
             rd = tab.GetItemRect(d);
  EXPECT_EQ(ra.left, 5);
  EXPECT_EQ(rb.left, ra.right - 10);
  EXPECT_EQ(rc.left, rb.right - 10);
  EXPECT_EQ(rd.left, rc.right - 10);
  EXPECT_GT(ra.right - ra.left, 4) << "text extent plus padding";
}

// The handler sees each switch before it happens. The first insert reports kNoTab as the old id,
// and activating the tab that is already active is still reported, as (b, b).
TEST_F(TabTest, ActivationIsReportedBeforeItHappens) {
  const long a = tab.InsertItem(L"a", false, false);
  const long b = tab.InsertItem(L"b", false, false);
  EXPECT_EQ(tab.GetActiveId(), a) << "the first tab is always activated";
  ClickOn(b);
  EXPECT_EQ(tab.GetActiveId(), b);
  tab.ActivateTabItem(b);
  const std::vector<std::pair<long, long>> expected{{a, CSkinTab::kNoTab}, {b, a}, {b, b}};
  EXPECT_EQ(recorder.activations, expected);
}

// After the active tab is removed, the right neighbour is chosen; only the last tab falls back to
// its left neighbour.
TEST_F(TabTest, RemovingTheActiveTabActivatesANeighbour) {
  const long a = tab.InsertItem(L"a", false, false);
  const long b = tab.InsertItem(L"b", false, false);
  const long c = tab.InsertItem(L"c", false, false);
  tab.ActivateTabItem(b);
  tab.RemoveItem(b);
  EXPECT_EQ(tab.GetActiveId(), c) << "the right neighbour";
  tab.RemoveItem(c);
  EXPECT_EQ(tab.GetActiveId(), a) << "the left one of the last tab";
  tab.RemoveItem(a);
  EXPECT_EQ(tab.GetItemCount(), 0);
  // The three earlier inserts used ids 1 to 3, so the next one gets 4 even though no tab is left.
  EXPECT_EQ(tab.InsertItem(L"d", false, false), 4) << "ids are not reused";
}

// A middle click and a left double click both ask to close a tab. The handler is asked only for
// tabs that are not fixed, which is why closings holds c twice and never the fixed tab.
TEST_F(TabTest, MouseClosesUnlessRefusedOrFixed) {
  const long a = tab.InsertItem(L"a", false, false);
  const long fixed = tab.InsertItem(L"fixed", false, true);
  const long c = tab.InsertItem(L"c", false, false);
  recorder.allow = FALSE;
  MiddleClickOn(c);
  EXPECT_EQ(tab.GetItemCount(), 3) << "the handler kept it";
  recorder.allow = TRUE;
  const RECT r = tab.GetItemRect(c);
  PostMouse(tab, WM_LBUTTONDBLCLK, r.left + 2, r.top + 2, MK_LBUTTON);
  EXPECT_EQ(tab.GetItemCount(), 2);
  MiddleClickOn(fixed);
  const RECT rf = tab.GetItemRect(fixed);
  PostMouse(tab, WM_LBUTTONDBLCLK, rf.left + 2, rf.top + 2, MK_LBUTTON);
  EXPECT_EQ(tab.GetItemCount(), 2) << "fixed tabs ignore the mouse's close";
  EXPECT_EQ(recorder.closings, (std::vector<long>{c, c}));

  // With no handler installed, nothing can refuse the close.
  tab.SetEventHandler(nullptr);
  MiddleClickOn(a);
  EXPECT_EQ(tab.GetItemCount(), 1) << "without a handler the tab closes";
}

// With overlay 6, a point 2 px inside b's left edge also lies in the last 6 px of a. Activating b
// first makes the active tab win the overlap. A removed id reports a rectangle whose right edge is
// 0.
TEST_F(TabTest, OverlapHitsTheActiveTabElseTheLeftOne) {
  const long a = tab.InsertItem(L"aaaa", false, false);
  const long b = tab.InsertItem(L"bbbb", false, false);
  const long c = tab.InsertItem(L"cccc", false, false);
  tab.SetItemOverlay(6);
  const RECT rb = tab.GetItemRect(b);
  const int overlapAB = rb.left + 2;  // inside a and b
  tab.ActivateTabItem(b);
  PostMouse(tab, WM_MBUTTONUP, overlapAB, 5);  // closes what it hits
  EXPECT_EQ(tab.GetItemCount(), 2);
  EXPECT_EQ(tab.GetItemRect(b).right, 0) << "b, the active one, was hit";
  // Neither of two overlapping tabs is active: the left one is hit.
  tab.InsertItem(L"dddd", true, false);
  // After b is gone, a and c are placed again and overlap. As the comment above says, the new tab
  // leaves neither of them active, so the point inside both must hit a, the left one.
  const RECT rc = tab.GetItemRect(c);
  PostMouse(tab, WM_MBUTTONUP, rc.left + 2, 5);
  EXPECT_EQ(tab.GetItemCount(), 2);
  EXPECT_EQ(tab.GetItemRect(a).right, 0);
  EXPECT_NE(tab.GetItemRect(c).right, 0);
}

// The strip keeps the capture through the leave. The release over b then makes b the active tab,
// replacing a, which was active as the first inserted.
TEST_F(TabTest, MouseLeaveDuringAPressKeepsTheCapture) {
  tab.InsertItem(L"a", false, false);
  const long b = tab.InsertItem(L"b", false, false);
  const RECT r = tab.GetItemRect(b);
  PostMouse(tab, WM_LBUTTONDOWN, r.left + 2, 5, MK_LBUTTON);
  Post(tab, WM_MOUSELEAVE);  // Wine sends one while the strip holds the capture
  EXPECT_EQ(GetCapture(), tab.m_hWnd);
  PostMouse(tab, WM_LBUTTONUP, r.left + 2, 5);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(tab.GetActiveId(), b);
}

// The first inserted tab is the active one. With a left margin of 10, the point (2, 2) lies left
// of every tab and shows the background.
TEST_F(TabTest, PictureShowsTheTabsOverTheBackgroundAndPartialPaintsStayInPlace) {
  const long a = tab.InsertItem(L"a", false, false);
  const long b = tab.InsertItem(L"b", false, false);
  tab.SetLeftMargin(10);
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(tab));
  const RECT ra = tab.GetItemRect(a), rb = tab.GetItemRect(b);
  EXPECT_EQ(picture.Rgb(ra.left + 1, ra.bottom - 2), 0x8B0000u);   // active
  EXPECT_EQ(picture.Rgb(rb.right - 2, rb.bottom - 2), 0x006400u);  // inactive
  EXPECT_EQ(picture.Rgb(290, 25), 0x0000FFu);                      // background
  EXPECT_EQ(picture.Rgb(2, 2), 0x0000FFu);                         // left margin

  // Only b's rectangle painted, into a DC filled grey: the rest stays grey.
  BITMAPINFO info{};
  // A negative height makes the DIB top-down with one uint32 per pixel. Pixel (x, y) is therefore
  // pixels[y * 300 + x]; for example, (290, 25) is index 7790.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  auto* pixels = static_cast<uint32_t*>(bits);
  // The grey fill marks every pixel that the strip leaves untouched.
  for (int i = 0; i < 300 * 30; ++i) pixels[i] = 0x808080;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HRGN clip = CreateRectRgnIndirect(&rb);
  SelectClipRgn(dc, clip);
  // The strip is asked to paint its whole client area into dc, but only b's rectangle gets through
  // the clip.
  SendMessageW(tab, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Flushes batched GDI output so the DIB bits are up to date before they are read directly.
  GdiFlush();
  // The mask drops the top byte and keeps only the RGB value. Both of b's corners must show b's
  // colour at b's own place, not shifted.
  EXPECT_EQ(pixels[(rb.bottom - 2) * 300 + rb.right - 2] & 0xFFFFFF, 0x006400u);
  EXPECT_EQ(pixels[(rb.bottom - 2) * 300 + rb.left + 1] & 0xFFFFFF, 0x006400u);
  EXPECT_EQ(pixels[(ra.bottom - 2) * 300 + ra.left + 1] & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(pixels[25 * 300 + 290] & 0xFFFFFF, 0x808080u);
  // The original bitmap is put back before the DIB is deleted.
  SelectObject(dc, old);
  DeleteObject(clip);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
