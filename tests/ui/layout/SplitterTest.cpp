// Splitter layouts in a skinned window, dragged by posted mouse and key input on their bars.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/SkinworkTest.h"
#include "ui/layout/SplitterLayout.h"
#include "ui/windows/SkinWindow.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

// Bars take ids counting up from kFirstBarId and are four pixels thick.
constexpr UINT kFirstBarId = 1000;
constexpr UINT kBarThickness = 4;

// Records what a bar reports.
class BarRecorder : public ISkinSplitterEvent {
 public:
  std::vector<std::string> events;
  void OnDragStart(UINT id) override { events.push_back("start " + std::to_string(id)); }
  void OnDragEnd(UINT id) override { events.push_back("end " + std::to_string(id)); }
  void OnPositionChanged(UINT id, long dx, long dy) override {
    events.push_back("move " + std::to_string(id) + " " + std::to_string(dx) + "," +
                     std::to_string(dy));
  }
};

// Counts only direct children, walking from the first child through its siblings.
int CountChildren(HWND window) {
  int count = 0;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    ++count;
  return count;
}

// A 300 x 100 skinned window with three panels: 50 | fill | 60 side by side, or stacked.
class SplitterTest : public SkinworkTest {
 protected:
  // Width and height are swapped for stacked parts. Parts are 50, fill and 60 long, with values 7,
  // 8 and 9. The last argument of SetViewParts makes part 1 the fill.
  void Build(enmSplitterOrientation orientation, bool stacked = false) {
    const int width = stacked ? 100 : 300;
    const int height = stacked ? 300 : 100;
    ASSERT_TRUE(window.Create(nullptr,
                              RECT{kScreenX, kScreenY, kScreenX + width, kScreenY + height},
                              WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(parts[0].Make(&window, 1) && parts[1].Make(&window, 2) &&
                parts[2].Make(&window, 3));
    splitter.reset(new CSplitterLayout(orientation));
    splitter->Initialize(&window, kFirstBarId, kBarThickness);
    tagSplitterLayoutViewPart views[3] = {{&parts[0], 50, 7, 0, 0, 0, 0},
                                          {&parts[1], 0, 8, 0, 0, 0, 0},
                                          {&parts[2], 60, 9, 0, 0, 0, 0}};
    splitter->SetViewParts(views, 3, 1);
    window.GetDockLayout().Dock(splitter.get(), enmDockFill, 0, 0);
  }
  // The splitter is undocked before it is destroyed, so the window's layout never holds a freed
  // pointer. When it is already gone, the undock is skipped.
  void TearDown() override {
    if (splitter) window.GetDockLayout().Undock(splitter.get(), false);
    splitter.reset();
    SkinworkTest::TearDown();
  }
  // Posts a mouse message at a screen point to bar index, in the bar's client coordinates
  // at the moment of posting (the bar moves while it is dragged).
  void MouseAt(UINT index, UINT message, int screenX, int screenY) {
    // The screen point is converted at posting time because a dragged bar moves between messages.
    HWND bar = splitter->GetSplitter(index)->m_hWnd;
    POINT p{screenX, screenY};
    ScreenToClient(bar, &p);
    PostMouse(bar, message, p.x, p.y, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
  }
  int BarScreenX(UINT index) {
    RECT r;
    GetWindowRect(splitter->GetSplitter(index)->m_hWnd, &r);
    return r.left;
  }

  CSkinWindow window;
  Panel parts[3];
  std::unique_ptr<CSplitterLayout> splitter;
};

// 300 - 60 puts the last part at 240 and its bar at 236..240. The first bar sits at 50..54, and
// the fill spans 54..236.
TEST_F(SplitterTest, PartsAndBarsAreLaidOutAroundTheFill) {
  Build(enmSplitterSideBySide);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 50, 100})) << parts[0].Place();
  EXPECT_TRUE(SameRect(splitter->GetSplitter(0)->GetRectangle(), RECT{50, 0, 54, 100}));
  EXPECT_TRUE(SameRect(parts[1].Place(), RECT{54, 0, 236, 100})) << parts[1].Place();
  EXPECT_TRUE(SameRect(splitter->GetSplitter(1)->GetRectangle(), RECT{236, 0, 240, 100}));
  EXPECT_TRUE(SameRect(parts[2].Place(), RECT{240, 0, 300, 100})) << parts[2].Place();
  EXPECT_EQ(splitter->GetPartValue(0), 7);
  EXPECT_EQ(splitter->GetPartValue(2), 9);
}

TEST_F(SplitterTest, DraggingBarsResizesThePartsAwayFromTheFill) {
  Build(enmSplitterSideBySide);
  const int x0 = BarScreenX(0) + 2;
  MouseAt(0, WM_LBUTTONDOWN, x0, kScreenY + 50);
  MouseAt(0, WM_MOUSEMOVE, x0 + 10, kScreenY + 50);
  MouseAt(0, WM_MOUSEMOVE, x0 + 20, kScreenY + 50);
  MouseAt(0, WM_LBUTTONUP, x0 + 20, kScreenY + 50);
  // Dragging bar 0 by 20 widens part 0 to 70 and pushes the fill's left edge to 74. The fill's
  // right edge stays at 236.
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 70, 100})) << parts[0].Place();
  EXPECT_TRUE(SameRect(parts[1].Place(), RECT{74, 0, 236, 100})) << parts[1].Place();

  const int x1 = BarScreenX(1) + 2;
  MouseAt(1, WM_LBUTTONDOWN, x1, kScreenY + 50);
  MouseAt(1, WM_MOUSEMOVE, x1 + 20, kScreenY + 50);
  MouseAt(1, WM_LBUTTONUP, x1 + 20, kScreenY + 50);
  // Dragging bar 1 by 20 to the right shrinks the part after the fill to 40 and widens the fill to
  // 256. Capture is released at the end.
  EXPECT_TRUE(SameRect(parts[2].Place(), RECT{260, 0, 300, 100})) << parts[2].Place();
  EXPECT_TRUE(SameRect(parts[1].Place(), RECT{74, 0, 256, 100})) << parts[1].Place();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SplitterTest, StackedPartsAreDraggedAlongY) {
  Build(enmSplitterStacked, true);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 100, 50})) << parts[0].Place();
  RECT bar;
  GetWindowRect(splitter->GetSplitter(0)->m_hWnd, &bar);
  MouseAt(0, WM_LBUTTONDOWN, bar.left + 40, bar.top + 1);
  // The drag moves 15 along y (from top+1 to top+16), so part 0 grows from 50 to 65. The 50-pixel
  // x move has no effect.
  MouseAt(0, WM_MOUSEMOVE, bar.left + 90, bar.top + 16);  // dx is never reported
  MouseAt(0, WM_LBUTTONUP, bar.left + 90, bar.top + 16);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 100, 65})) << parts[0].Place();
}

TEST_F(SplitterTest, MouseLeaveDuringTheDragDoesNotEndIt) {
  Build(enmSplitterSideBySide);
  const int x0 = BarScreenX(0) + 2;
  MouseAt(0, WM_LBUTTONDOWN, x0, kScreenY + 50);
  // Tracking survives the leave message, and the next 15-pixel move still resizes part 0 to 65.
  Post(splitter->GetSplitter(0)->m_hWnd, WM_MOUSELEAVE);  // Wine sends one during a capture
  EXPECT_TRUE(splitter->GetSplitter(0)->IsTracking());
  MouseAt(0, WM_MOUSEMOVE, x0 + 15, kScreenY + 50);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 65, 100})) << parts[0].Place();
  MouseAt(0, WM_LBUTTONUP, x0 + 15, kScreenY + 50);
  EXPECT_FALSE(splitter->GetSplitter(0)->IsTracking());
}

TEST_F(SplitterTest, EscapeEndsTheDragAtTheLastSize) {
  Build(enmSplitterSideBySide);
  const int x0 = BarScreenX(0) + 2;
  MouseAt(0, WM_LBUTTONDOWN, x0, kScreenY + 50);
  MouseAt(0, WM_MOUSEMOVE, x0 + 10, kScreenY + 50);
  Post(splitter->GetSplitter(0)->m_hWnd, WM_KEYDOWN, VK_ESCAPE);
  MouseAt(0, WM_MOUSEMOVE, x0 + 30, kScreenY + 50);  // no capture any more: ignored
  // Escape ends the drag after the 10-pixel move, so part 0 stays at 60.
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 60, 100})) << parts[0].Place();
}

// With live notification off, moves during the drag leave part 0 at 50, and the button-up applies
// the whole 10.
TEST_F(SplitterTest, WithoutLiveNotificationOnlyTheButtonUpMoves) {
  Build(enmSplitterSideBySide);
  splitter->GetSplitter(0)->SetNotifyWhenDragging(false);
  const int x0 = BarScreenX(0) + 2;
  MouseAt(0, WM_LBUTTONDOWN, x0, kScreenY + 50);
  MouseAt(0, WM_MOUSEMOVE, x0 + 10, kScreenY + 50);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 50, 100}));
  MouseAt(0, WM_LBUTTONUP, x0 + 10, kScreenY + 50);
  EXPECT_TRUE(SameRect(parts[0].Place(), RECT{0, 0, 60, 100})) << parts[0].Place();
}

TEST_F(SplitterTest, BarReportsEachNewDistanceOnceAlongItsAxis) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  BarRecorder recorder;
  CSkinSplitter bar(enmSplitterStacked, true);
  ASSERT_TRUE(bar.Create(&host, 5));
  bar.SetSplitterEventHandler(&recorder);
  PostMouse(bar, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  PostMouse(bar, WM_MOUSEMOVE, 30, 17, MK_LBUTTON);
  PostMouse(bar, WM_MOUSEMOVE, 40, 17, MK_LBUTTON);  // the same y: nothing new
  PostMouse(bar, WM_LBUTTONUP, 40, 17);
  // The move from y 10 to 17 reports 0,7, with dx always 0 for a stacked bar. The second move
  // keeps y 17 and reports nothing.
  const std::vector<std::string> expected{"start 5", "move 5 0,7", "end 5"};
  EXPECT_EQ(recorder.events, expected);
}

TEST_F(SplitterTest, SecondSetViewPartsIsRefusedAndDestroyTearsDown) {
  Build(enmSplitterSideBySide);
  const int windows = CountChildren(window);  // three parts, two bars
  EXPECT_EQ(windows, 5);
  Panel extra;
  ASSERT_TRUE(extra.Make(&window, 4));
  // The second SetViewParts is refused. Only the extra panel's own window is added, and bar 0
  // still exists.
  tagSplitterLayoutViewPart again[2] = {{&extra, 20, 0, 0, 0, 0, 0}, {&parts[1], 0, 0, 0, 0, 0, 0}};
  splitter->SetViewParts(again, 2, 1);
  EXPECT_EQ(CountChildren(window), windows + 1) << "no new bar";
  EXPECT_NE(splitter->GetSplitter(0), nullptr);

  // A layout that goes takes its bars with it: none is left calling it.
  window.GetDockLayout().Undock(splitter.get(), false);
  // Destroying the layout destroys both bars, leaving the three parts and the extra panel.
  // TearDown then finds no splitter and skips undocking.
  splitter.reset();
  EXPECT_EQ(CountChildren(window), 4);
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
