// The element model and the dock layout over real windows under Wine's null driver: what
// invalidates, what is placed where, and that each element is drawn and fed input once.
#include <gtest/gtest.h>

#include "tests/ui/SkinworkTest.h"
#include "ui/controls/SkinButton.h"
#include "ui/layout/DockLayout.h"
#include "ui/windows/SkinWindow.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

// Counts what reaches it.
class CountingElement : public CWindowlessUI {
 public:
  // The counters and the refuse switch are read by the tests. Setting refuse makes RecalculateSize
  // fail.
  int draws = 0;
  int presses = 0;
  int places = 0;
  bool refuse = false;
  void Draw(Gdiplus::Graphics*) override { ++draws; }
  void OnLButtonDown(UINT, CPoint) override { ++presses; }
  bool RecalculateSize(SIZE, SIZE*, int*) override { return !refuse; }
  // Counts the placement and then defers to the base class, so the element is still really placed.
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) override {
    ++places;
    return CWindowlessUI::DeferWindowPosition(hdwp, x, y, cx, cy, flags);
  }
};

using ElementModel = SkinworkTest;
using DockLayoutWindows = SkinworkTest;

// The first TakeUpdate clears whatever attaching to the host invalidated. Move takes x, y, width
// and height, so 10,10,20,20 dirties {10,10,30,30}.
TEST_F(ElementModel, WindowlessElementInvalidatesOnlyVisibleChanges) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  CWindowlessUI element;
  element.SetHostWindow(host);
  TakeUpdate(host);

  element.Move(10, 10, 20, 20);
  RECT area;
  EXPECT_TRUE(TakeUpdate(host, &area));
  EXPECT_TRUE(SameRect(area, RECT{10, 10, 30, 30})) << area;

  element.Move(10, 10, 20, 20);
  EXPECT_FALSE(TakeUpdate(host)) << "the same rectangle again";

  element.Hide();
  EXPECT_TRUE(TakeUpdate(host));
  // While hidden, a move only stores the rectangle, and Show then invalidates the new one.
  element.Move(50, 50, 10, 10);
  EXPECT_FALSE(TakeUpdate(host)) << "hidden";
  EXPECT_TRUE(SameRect(element.GetRectangle(), RECT{50, 50, 60, 60}));
  element.Show();
  EXPECT_TRUE(TakeUpdate(host, &area));
  EXPECT_TRUE(SameRect(area, RECT{50, 50, 60, 60})) << area;

  CWindowlessUI orphan;  // no host: stores, paints nothing
  orphan.Move(1, 2, 3, 4);
  EXPECT_TRUE(SameRect(orphan.GetRectangle(), RECT{1, 2, 4, 6}));
  EXPECT_EQ(orphan.GetSize().cx, 3);
}

// One panel never got a window and the other lost it behind its back. For both, every call is a
// no-op: the rectangle stays empty, and the batch handle passes through unchanged. RecalculateSize
// still counts the panel and accepts a null counter.
TEST_F(ElementModel, WindowedElementWithoutWindowIsInertButCounts) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  Panel never;
  Panel gone;
  ASSERT_TRUE(gone.Make(&host, 7));
  ::DestroyWindow(gone.m_hWnd);  // behind the object's back
  for (Panel* panel : {&never, &gone}) {
    panel->Move(1, 1, 5, 5);
    panel->Hide();
    panel->Show();
    EXPECT_TRUE(SameRect(panel->GetRectangle(), RECT{0, 0, 0, 0}));
    const HDWP batch = reinterpret_cast<HDWP>(0x1234);
    EXPECT_EQ(panel->DeferWindowPosition(batch, 0, 0, 1, 1, 0), batch);
    int count = 0;
    EXPECT_TRUE(panel->RecalculateSize(SIZE{1, 1}, nullptr, &count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(panel->RecalculateSize(SIZE{1, 1}, nullptr, nullptr));
  }
}

TEST_F(DockLayoutWindows, EntriesAreCutInDockingOrderWithTheFillLast) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  Panel a, b, f;
  ASSERT_TRUE(a.Make(&host, 1) && b.Make(&host, 2) && f.Make(&host, 3));
  CDockLayout layout;
  // The fill is docked second, but the lookups below show that entries are kept in docking order
  // with the fill moved last: a, b, f.
  layout.Dock(&a, enmDockLeft, 30, 0, false);
  layout.Dock(&f, enmDockFill, 0, 0, false);
  layout.Dock(&b, enmDockTop, 0, 20, false, 1, 2, 3, 4);
  EXPECT_EQ(layout.GetDockedSkinwork(0), static_cast<ISkinwork*>(&a));
  EXPECT_EQ(layout.GetDockedSkinwork(1), static_cast<ISkinwork*>(&b));
  EXPECT_EQ(layout.GetDockedSkinwork(2), static_cast<ISkinwork*>(&f));
  EXPECT_EQ(layout.GetDockedSkinwork(3), nullptr);

  // a takes 30 from the left. b's top strip {30,0,200,20} is shrunk by margins 1,2,3,4 to
  // {31,2,197,16}. The fill gets the rest, {30,20,200,100}.
  layout.Move(0, 0, 200, 100);
  EXPECT_TRUE(SameRect(a.Place(), RECT{0, 0, 30, 100})) << a.Place();
  EXPECT_TRUE(SameRect(b.Place(), RECT{31, 2, 197, 16})) << b.Place();
  EXPECT_TRUE(SameRect(f.Place(), RECT{30, 20, 200, 100})) << f.Place();

  // A child asking for another size re-lays out: its strip grows, the fill shrinks.
  b.Move(0, 0, 50, 30);
  EXPECT_TRUE(SameRect(f.Place(), RECT{30, 36, 200, 100})) << f.Place();

  // The layout's own left margin shifts every strip, so a moves to {10,0,40,100}.
  layout.SetMargin(10, 0, 0, 0);
  EXPECT_TRUE(SameRect(a.Place(), RECT{10, 0, 40, 100})) << a.Place();
}

// The fill refuses its size, so no entry moves: a keeps the place it was created with, and the
// refuser is never placed.
TEST_F(DockLayoutWindows, RefusingElementStopsTheWholeRelayout) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  Panel a;
  ASSERT_TRUE(a.Make(&host, 1));
  CountingElement refuser;
  CDockLayout layout;
  layout.Dock(&a, enmDockLeft, 30, 0, false);
  layout.Dock(&refuser, enmDockFill, 0, 0, false);
  refuser.refuse = true;
  layout.Move(0, 0, 200, 100);
  EXPECT_TRUE(SameRect(a.Place(), RECT{0, 0, 10, 10})) << "not moved";
  EXPECT_EQ(refuser.places, 0);

  refuser.refuse = false;
  CountingElement stranger;
  // Undocking something that is not docked causes no relayout. Undocking a with relayout requested
  // places the refuser once.
  layout.Undock(&stranger, true);
  EXPECT_EQ(refuser.places, 0) << "undocking what is not docked does not relayout";
  layout.Undock(&a, true);
  EXPECT_EQ(refuser.places, 1);
}

TEST_F(DockLayoutWindows, DockedWindowlessElementsPaintIntoTheWindow) {
  CSkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, RECT{kScreenX, kScreenY, kScreenX + 200, kScreenY + 100},
                            WS_POPUP | WS_VISIBLE));
  CDockLayout inner;
  CTransparentButton button;
  inner.Dock(&button, enmDockTop, 0, 20, false);
  // Hiding the button dirties its 20-pixel strip at the top of the window. The inner layout is
  // undocked at the end because it is destroyed before the window, which would otherwise still
  // point at it.
  window.GetDockLayout().Dock(&inner, enmDockFill, 0, 0);
  EXPECT_EQ(button.GetHostWindow(), window.m_hWnd)
      << "the host is handed down through nested layouts";
  TakeUpdate(window);
  button.Hide();
  RECT area;
  EXPECT_TRUE(TakeUpdate(window, &area));
  EXPECT_TRUE(SameRect(area, RECT{0, 0, 200, 20})) << area;
  window.GetDockLayout().Undock(&inner);
}

TEST_F(DockLayoutWindows, ElementIsDrawnAndFedInputOnce) {
  CSkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, RECT{kScreenX, kScreenY, kScreenX + 200, kScreenY + 100},
                            WS_POPUP | WS_VISIBLE));
  CountingElement element;
  // The element is registered four times in all: as a windowless child, docked twice and added
  // twice by hand. The single draw and single press below show that it is handled once.
  element.SetParentSkinwork(&window);                        // a windowless child of the window ...
  window.GetDockLayout().Dock(&element, enmDockTop, 0, 20);  // ... then docked, twice
  window.GetDockLayout().Dock(&element, enmDockBottom, 0, 20);
  window.AddWindowlessChild(&element);  // and registered again by hand
  window.AddWindowlessChild(&element);

  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(window));
  EXPECT_EQ(element.draws, 1);
  // The point 5,5 lies inside the element's top strip {0,0,200,20}.
  SkinworkTest::PostMouse(window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  SkinworkTest::PostMouse(window, WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(element.presses, 1);
  // Every registration is undone, because the element is destroyed before the window that holds
  // it.
  window.GetDockLayout().Undock(&element, false);
  window.GetDockLayout().Undock(&element, false);
  window.RemoveWindowlessChild(&element);
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
