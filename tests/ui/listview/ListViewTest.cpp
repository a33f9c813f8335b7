// The owner-drawn list view as a real window under Wine's null display driver, driven by
// mouse messages: layout and hit testing, selection and tree toggling as tables of cases.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/MessagePump.h"
#include "tests/ui/SkinFiles.h"
#include "ui/listview/SkinListView.h"

namespace ListViewTestCases {
using namespace Ombra::Client::UI;

namespace {

// A row that records what the list does to it as "<name>:<call>".
class CFakeRow : public ISkinListTreeViewItem {
 public:
  // The name is the row's position in the fixture, written as a decimal string, so log entries
  // read like "2:enter"; a level of 0 suits plain list rows, and tree tests pass deeper levels to
  // build parent and child rows.
  CFakeRow(std::vector<std::string>* log, int name, int height, int level = 0)
      : m_log(log), m_name(std::to_string(name)), m_height(height), m_level(level) {}

  void SetOwner(ISkinListView*) override {}
  void SetCustomData(unsigned long data) override { m_data = data; }
  unsigned long GetCustomData() override { return m_data; }
  void SetIndex(int index) override { m_index = index; }
  int GetIndex() override { return m_index; }
  void SetFocus() override { Log("focus"); }
  void KillFocus() override { Log("killfocus"); }
  void ReservedSlot7() override {}
  void Select() override { selected = true; }
  void Unselect() override { selected = false; }
  void ReservedSlot10() override {}
  int AcceptDoubleClick() override { return acceptDoubleClick; }
  int GetHeight() override { return m_height; }
  bool IsHidden() override { return hidden; }
  void SetVisible(bool visible) override { hidden = !visible; }
  // Only y and cx are kept: top is the row's y in the list's client area, negative when the row
  // starts above it (for example -5 at a scroll offset of 25), and width is the row width the list
  // gave.
  void SetRectangle(int, int y, int cx, int cy) override {
    top = y;
    width = cx;
  }
  void Draw(Gdiplus::Graphics*, int, int, int, int) override { ++draws; }
  void ReservedSlot17() override {}
  void OnMouseMove(UINT, CPoint) override {}
  void OnLButtonDown(UINT, CPoint point) override { Log("down@" + std::to_string(point.y)); }
  void OnLButtonUp(UINT, CPoint) override { Log("up"); }
  void OnRButtonDown(UINT, CPoint) override { Log("rdown"); }
  void OnRButtonUp(UINT, CPoint) override { Log("rup"); }
  void OnLButtonDblClk(UINT, CPoint) override { Log("dblclk"); }
  void OnMouseLeave() override { Log("leave"); }
  void OnMouseEnter(UINT, CPoint) override { Log("enter"); }
  BOOL OnSetCursor(CWnd*, UINT, UINT, CPoint) override {
    Log("cursor");
    return TRUE;
  }
  void ReservedSlot27() override {}
  int GetLevel() override { return m_level; }
  void ToggleExpandState() override { Log("toggle"); }

  // Tests read and also set these fields directly, for example hiding a row by setting hidden
  // rather than calling SetVisible.
  bool selected = false;
  bool hidden = false;
  int acceptDoubleClick = 0;
  // -99 means the list has not laid this row out yet.
  int top = -99;
  int width = -99;
  int draws = 0;

 private:
  // Every row of a fixture writes to the same vector, so the log keeps the order of calls across
  // rows, as the press-and-release test checks.
  void Log(const std::string& call) { m_log->push_back(m_name + ":" + call); }

  std::vector<std::string>* m_log;
  std::string m_name;
  int m_height;
  int m_level;
  int m_index = -1;
  unsigned long m_data = 0;
};

// Records the index of each reported item, or -1 when the list reports no item, and copies the
// rectangle of the last single click.
class CClickLog : public ISkinListViewEvent {
 public:
  void OnItemLButtonClick(ISkinListView*, ISkinListViewItem* item, POINT*, RECT* rect) override {
    clicks.push_back(item != nullptr ? item->GetIndex() : -1);
    lastRect = *rect;
  }
  void OnItemLButtonDblClk(ISkinListView*, ISkinListViewItem* item) override {
    doubleClicks.push_back(item->GetIndex());
  }
  void OnItemRButtonClick(ISkinListView*, ISkinListViewItem* item, POINT*, RECT* rect) override {
    rightClicks.push_back(item != nullptr ? item->GetIndex() : -1);
    lastRect = *rect;
  }
  std::vector<int> clicks, doubleClicks, rightClicks;
  RECT lastRect = {};
};

// A parent that counts the cursor questions its children pass up.
class CHostWindow : public CWnd {
 public:
  int cursorQuestions = 0;

 protected:
  // Counts the question and then lets the base class answer it, so the cursor still gets its
  // default handling.
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override {
    ++cursorQuestions;
    return CWnd::OnSetCursor(window, hitTest, message);
  }
};

// The list is 115 x height: 100 pixels of rows beside the 15-pixel scroll bar.
template <typename TList>
class CListFixture {
 public:
  // The order of steps matters: the host window must exist before the list is created as its
  // child. Rows are added before the first RedrawAll lays them out. The log is cleared last, so
  // calls made during setup are not counted by the tests.
  explicit CListFixture(const std::vector<int>& heights, int clientHeight = 100,
                        const std::vector<int>& levels = {}, int width = 115) {
    host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr);
    for (size_t i = 0; i < heights.size(); ++i) {
      rows.push_back(std::make_unique<CFakeRow>(&log, static_cast<int>(i), heights[i],
                                                i < levels.size() ? levels[i] : 0));
    }
    // With the default width of 115, rows are 100 wide. A narrower list can leave a negative row
    // width, for example 12 - 15 = -3.
    const RECT rect = {0, 0, width, clientHeight};
    list.Create(host.m_hWnd, rect, WS_CHILD | WS_VISIBLE);
    for (auto& row : rows) list.PushBackItem(row.get());
    list.AddEventHandler(&events);
    list.RedrawAll();
    log.clear();
  }
  ~CListFixture() { list.DestroyWindow(); }

  // A press and a release at x 10, sent synchronously. The press carries MK_LBUTTON plus the flags
  // and the release carries only the flags, so shift and control clicks reach both handlers.
  void Click(int y, UINT flags = 0) {
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(10, y));
    list.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(10, y));
  }
  // Reads each row's own selected flag, which Select and Unselect set, so a test can compare it
  // with the list's own GetSelectedIndices.
  std::set<int> Selected() const {
    std::set<int> selected;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->selected) selected.insert(static_cast<int>(i));
    }
    return selected;
  }
  std::set<int> Hidden() const {
    std::set<int> hidden;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->hidden) hidden.insert(static_cast<int>(i));
    }
    return hidden;
  }

  // Members are destroyed in reverse order, so the list goes first, then the host, events, rows
  // and log it pointed to, and the GDI+ session goes last.
  CGdiplusSession gdiplus;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<CFakeRow>> rows;
  CClickLog events;
  CHostWindow host;
  TList list;
};

using CList = CListFixture<CSkinListView>;
using CTree = CListFixture<CSkinListTreeView>;

// Scrolls f to offset, then lays every row out at the same offset, and expects the scroll step
// to have given the same visible range, row tops and hit as that full layout, without visiting
// any row outside the visible range.
void ExpectScrollStepAsFullLayout(CList& f, int offset, const std::string& what) {
  // Any row whose top still holds this value after the scroll step was not laid out by it.
  const int kUnvisited = -12345;
  for (auto& row : f.rows) row->top = kUnvisited;
  // The visible range and row tops are captured right after ScrollTo, before the RedrawAll below
  // overwrites them with the full layout.
  f.list.ScrollTo(0, offset);
  int first = -1, last = -1;
  f.list.GetVisibleItemRange(&first, &last);
  std::vector<int> tops;
  for (auto& row : f.rows) tops.push_back(row->top);
  f.log.clear();
  // A click at y 1 hits the top visible row. Its first log entry names the row and the
  // row-relative y it was given.
  f.Click(1);
  const std::string hit = f.log.empty() ? "no row" : f.log.front();  // the row and its y

  f.list.RedrawAll();
  int fullFirst = -1, fullLast = -1;
  f.list.GetVisibleItemRange(&fullFirst, &fullLast);
  EXPECT_EQ(first, fullFirst) << what << " at " << offset;
  EXPECT_EQ(last, fullLast) << what << " at " << offset;
  for (int i = 0; i < static_cast<int>(f.rows.size()); ++i) {
    // A first index of -1 means no row is visible, as when every row is hidden; then every row
    // must still be unvisited.
    const bool visible = first != -1 && i >= first && i <= last;
    EXPECT_EQ(tops[static_cast<size_t>(i)],
              visible ? f.rows[static_cast<size_t>(i)]->top : kUnvisited)
        << what << " at " << offset << ", row " << i;
  }
  f.log.clear();
  f.Click(1);
  // The same click after the full layout must hit the same row at the same y.
  EXPECT_EQ(hit, f.log.empty() ? "no row" : f.log.front()) << what << " at " << offset;
}

}  // namespace

TEST(SkinListView, LayoutAndHitTesting) {
  {
    // The rows span content y 0-20, 20-50 and 50-90. At offset 25, row 1 starts at 20 - 25 = -5
    // and row 2 ends at 90, past 25 + 50, so rows 1 and 2 are visible.
    CList f({20, 30, 40}, 50);
    f.list.ScrollTo(0, 25);
    int first = -1, last = -1;
    f.list.GetVisibleItemRange(&first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    f.Click(0);  // 5 pixels of row 1 lie above the client area
    EXPECT_EQ(f.log.front(), "1:down@5");
  }
  {
    // Row 0 covers y 0 to 20, so y 20 lies on its lower edge and is reported as row 0, with a
    // rectangle bottom of 20.
    CList f({20, 30});
    f.Click(20);  // the border belongs to the upper row
    EXPECT_EQ(f.events.clicks, std::vector<int>{0});
    EXPECT_EQ(f.events.lastRect.bottom, 20);
    EXPECT_EQ(f.rows[1]->width, 100);
  }
  {
    // The row is hidden after the fixture's layout and its draw count reset, so the RedrawAll
    // below must both skip drawing it and move row 1 up to y 0.
    CList f({20, 30});
    f.rows[0]->hidden = true;
    f.rows[0]->draws = 0;
    f.list.RedrawAll();
    f.Click(10);  // the hidden row takes no height
    EXPECT_EQ(f.events.clicks, std::vector<int>{1});
    EXPECT_EQ(f.rows[0]->draws, 0);
  }
  {
    // The rows total 300 pixels in a client 100 tall. Row 3 spans 90 to 120, so it is only partly
    // shown but is still the last visible row.
    CList f(std::vector<int>(10, 30));
    int first = -1, last = -1;
    f.list.GetVisibleItemRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    // One wheel notch down scrolls 25 pixels.
    f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(f.list.GetScrollOffset(), 25);
    EXPECT_EQ(f.list.GetScrollBar().GetBarPosition(), 25);
    f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 20)), 0);
    EXPECT_EQ(f.list.GetScrollOffset(), 200);  // the largest position: 300 - 100
  }
}

TEST(SkinListView, AScrollStepLaysOutOnlyTheVisibleRowsAsAFullLayoutWould) {
  const struct {
    const char* what;
    std::vector<int> heights;
    std::set<int> hidden;
    int clientHeight;
    std::vector<int> offsets;
  } cases[] = {
      {"three rows", {20, 30, 40}, {}, 50, {0, 1, 19, 20, 25, 49, 50, 89, 90, 200, -10}},
      {"hidden rows between", {20, 20, 20, 20, 20, 20}, {1, 2, 4}, 30, {0, 19, 20, 21, 39, 40, 60}},
      {"hidden first and last rows", {20, 20, 20, 20}, {0, 3}, 25, {-5, 0, 15, 39, 40}},
      {"every row hidden", {20, 20}, {0, 1}, 25, {0, 10, -1}},
      {"a thousand rows",
       std::vector<int>(1000, 20),
       {500, 501, 999},
       100,
       {0, 7, 9980, 10000 - 100 - 40, 12345, 19899}},
  };
  // Each case gets a fresh list. Rows are hidden after construction, so the RedrawAll below lays
  // them out again before any scroll step. The offsets include negative values and values past the
  // end, so both layouts must clamp the same way.
  for (const auto& c : cases) {
    CList f(c.heights, c.clientHeight);
    for (int index : c.hidden) f.rows[static_cast<size_t>(index)]->hidden = true;
    f.list.RedrawAll();
    for (int offset : c.offsets) ExpectScrollStepAsFullLayout(f, offset, c.what);
  }
}

TEST(SkinListView, AScrollStepTakesTheFocusWheneverItWentAndLeavesNothingToPaintAgain) {
  CList f(std::vector<int>(50, 20), 100);
  ::ShowWindow(f.host.m_hWnd, SW_SHOW);  // a hidden window has nothing to paint
  for (int offset : {40, 80, 120}) {
    ::SetFocus(f.host.m_hWnd);
    ASSERT_EQ(::GetFocus(), f.host.m_hWnd);
    ::ValidateRect(f.list.m_hWnd, nullptr);
    f.list.ScrollTo(0, offset);
    EXPECT_EQ(::GetFocus(), f.list.m_hWnd) << "at " << offset;
    EXPECT_FALSE(::GetUpdateRect(f.list.m_hWnd, nullptr, FALSE)) << "at " << offset;
    // A second step, taken while the list already has focus, must keep it there.
    f.list.ScrollTo(0, offset + 20);
    EXPECT_EQ(::GetFocus(), f.list.m_hWnd) << "at " << offset + 20;
  }
}

TEST(SkinListView, AScrollStepAfterRowsChangedThroughTheListLaysOutEveryRow) {
  // Row 15 becomes third, after rows 0 and 1. Row 19 stays at content y 190, so at offset 25 its
  // top is 190 - 25 = 165.
  CList moved(std::vector<int>(20, 10), 30);
  moved.list.ChangeItemIndex(moved.rows[15].get(), 2);
  moved.list.ScrollTo(0, 25);
  EXPECT_EQ(moved.rows[15]->top, -5);  // now third, at content y 20
  EXPECT_EQ(moved.rows[19]->top, 165);

  // An added 21st row makes 210 pixels of content. Offset 180 is then reachable in a client 30
  // tall, and the new row at content y 200 gets a top of 20.
  CList appended(std::vector<int>(20, 10), 30);
  std::vector<std::string> log;
  CFakeRow extra(&log, 20, 10);
  appended.list.PushBackItem(&extra);
  appended.list.ScrollTo(0, 180);
  int first = -1, last = -1;
  appended.list.GetVisibleItemRange(&first, &last);
  EXPECT_EQ(last, 20);
  EXPECT_EQ(extra.top, 20);

  // Row 0 has level 0, rows 1 to 4 level 1 and row 5 level 0. After the toggle, row 5 directly
  // follows row 0 at content y 10, so at offset 5 its top is 5.
  CListFixture<CSkinListTreeView> tree({10, 10, 10, 10, 10, 10}, 20, {0, 1, 1, 1, 1, 0});
  tree.list.ToggleExpand(tree.rows[0].get());  // hides rows 1 to 4, no redraw
  tree.list.ScrollTo(0, 5);
  tree.list.GetVisibleItemRange(&first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(tree.rows[5]->top, 5);
}

// Rows are 10 tall, so y = row * 10 + 5 is the middle of the row. The steps are: a plain click, a
// shift click that extends from the last plain click, a control click that adds one row, and a
// plain click that starts over.
TEST(SkinListView, SelectionRules) {
  CList f(std::vector<int>(10, 10));
  f.list.SetMultipleSelectionMode();
  const struct {
    int row;
    UINT flags;
    std::set<int> selected;
  } steps[] = {
      {2, 0, {2}},
      {5, MK_SHIFT, {2, 3, 4, 5}},
      {8, MK_CONTROL, {2, 3, 4, 5, 8}},
      {3, 0, {3}},
  };
  for (const auto& step : steps) {
    f.Click(step.row * 10 + 5, step.flags);
    EXPECT_EQ(f.Selected(), step.selected) << step.row;
    EXPECT_EQ(f.list.GetSelectedIndices(), step.selected) << step.row;
  }

  // In single-selection mode the second click replaces the first, and the focus follows it.
  CList single(std::vector<int>(4, 10));
  single.Click(15);
  single.Click(25);
  EXPECT_EQ(single.Selected(), std::set<int>{2});
  EXPECT_EQ(single.list.GetFocusIndex(), 2);
  // A right click selects too, and on empty space reports no row and an empty rectangle.
  single.list.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 5));
  EXPECT_EQ(single.Selected(), std::set<int>{0});
  // The four rows end at y 40, so y 90 lies below every row.
  single.list.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 90));
  EXPECT_EQ(single.events.rightClicks, (std::vector<int>{0, -1}));
  EXPECT_TRUE(IsRectEmpty(&single.events.lastRect));
}

TEST(SkinListView, PressesReleasesAndDoubleClicks) {
  // The press at y 5 lands on row 0 and the release at y 45 on row 2.
  CList f({20, 20, 20});
  // Released over another row: no click; the rows hear leave and enter instead.
  f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 45));
  EXPECT_TRUE(f.events.clicks.empty());
  EXPECT_EQ(f.log, (std::vector<std::string>{"0:down@5", "0:focus", "0:up", "0:leave", "2:enter"}));

  // A row that takes no double clicks sees a press, and the release is a click.
  f.list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 25));
  f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 25));
  EXPECT_EQ(f.events.clicks, std::vector<int>{1});
  f.rows[2]->acceptDoubleClick = 1;
  f.list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 45));
  EXPECT_EQ(f.events.doubleClicks, std::vector<int>{2});
}

// Moving row 4 to index 1 moves rows 1 to 3 down by one.
TEST(SkinListView, RowsMoveAndAllRowsGoCleanly) {
  CList f(std::vector<int>(6, 10));
  f.list.ChangeItemIndex(f.rows[4].get(), 1);
  const int expected[] = {0, 2, 3, 4, 1, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.rows[i]->GetIndex(), expected[i]) << i;
  EXPECT_EQ(f.list.GetItem(1), f.rows[4].get());

  // These steps leave a selection, a selection anchor at row 1, a hover over row 3 and an
  // unreleased press on row 2, all for RemoveAllItem to clear.
  f.list.SetMultipleSelectionMode();
  f.Click(15);
  f.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 35));
  f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 25));
  f.list.RemoveAllItem();
  EXPECT_EQ(f.list.GetFocusIndex(), -1);
  EXPECT_EQ(f.list.GetHoverIndex(), -1);
  EXPECT_TRUE(f.list.GetSelectedIndices().empty());
  // New rows start without a press, a focus or an anchor of the old ones.
  std::vector<std::string> log;
  CFakeRow fresh(&log, 9, 10);
  f.list.PushBackItem(&fresh);
  f.list.RedrawAll();
  // A release with no press on the new row must reach none of its handlers.
  f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  EXPECT_TRUE(log.empty());
  // With no anchor left over from the old rows, a shift click selects only the clicked row.
  f.Click(5, MK_SHIFT);
  EXPECT_TRUE(fresh.selected);
  EXPECT_EQ(f.list.GetSelectedIndices(), std::set<int>{0});
}

// The list is scrolled to its largest offset first, so the later resize to 350 pixels tall must
// bring both the offset and the rows back to 0.
TEST(SkinListView, ShrinkingRelaysRowsOutAndNarrowListsDrawNothing) {
  CList f(std::vector<int>(10, 30));
  f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 20)), 0);
  ASSERT_EQ(f.list.GetScrollOffset(), 200);
  // 75 - 15 = 60 for the rows; a width of 10 later gives -5.
  f.list.MoveWindow(0, 0, 75, 100);
  EXPECT_EQ(f.rows[0]->width, 60);
  // Taller than its rows: the bar and the rows go back to the top together.
  f.list.MoveWindow(0, 0, 75, 350);
  EXPECT_EQ(f.list.GetScrollOffset(), 0);
  EXPECT_EQ(f.rows[0]->top, 0);
  f.list.MoveWindow(0, 0, 10, 100);
  EXPECT_EQ(f.rows[0]->width, -5);

  // Born narrower than its scroll bar: no bitmap, nothing drawn, no failure.
  CList narrow({30, 30}, 100, {}, 12);
  narrow.list.RedrawAll();
  narrow.list.Invalidate(FALSE);
  narrow.list.UpdateWindow();
  EXPECT_EQ(narrow.rows[0]->draws, 0);
  EXPECT_EQ(narrow.rows[0]->width, -3);
}

// The list has no rows, so no row can answer the cursor question.
TEST(SkinListView, SetCursorOverNoRowGetsDefaultHandling) {
  CList f({});
  // Default handling of a child asks its parent first.
  f.list.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.list.m_hWnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(f.host.cursorQuestions, 1);
  EXPECT_TRUE(f.log.empty());
}

TEST(SkinListTreeView, TogglingShowsAndHidesDescendants) {
  // 0 ─ 1 ─ 2
  //   └ 3
  // 4
  CTree f({10, 10, 10, 10, 10}, 100, {0, 1, 2, 1, 0});
  const struct {
    const char* step;
    int row;
    std::set<int> hidden;
  } steps[] = {
      {"collapse the top row", 0, {1, 2, 3}},
      {"expand it again", 0, {}},
      {"collapse the middle row", 1, {2}},
      {"collapse the top row", 0, {1, 2, 3}},
      {"expanding keeps the collapsed row's child hidden", 0, {2}},
      {"the middle row shows its child", 1, {}},
  };
  // Each step clicks the middle of a row at the top it was given by the last layout, because rows
  // move as others hide and show.
  for (const auto& s : steps) {
    int first = -1, last = -1;
    f.list.GetVisibleItemRange(&first, &last);
    // Click the row where it is drawn now.
    f.Click(f.rows[s.row]->top + 5);
    EXPECT_EQ(f.Hidden(), s.hidden) << s.step;
  }
  // Each click reported after the toggle; a leaf row toggles nothing but is still reported.
  EXPECT_EQ(f.events.clicks.size(), 6u);
  f.log.clear();
  // Row 4 has level 0 and no rows after it, so it has no children.
  f.Click(f.rows[4]->top + 5);
  EXPECT_EQ(f.events.clicks.back(), 4);
}

TEST(SkinListView, TooltipShowsAfterTheInitialDelayAndHidesOnAPress) {
  CList f({20, 20});
  CXSuperTooltip* tip = f.list.GetToolTip();
  ASSERT_NE(tip->m_hWnd, nullptr);
  EXPECT_EQ(tip->GetDelayTime(CXSuperTooltip::kDelayInitial), CSkinListView::kTooltipInitialDelay);
  const RECT firstRow = {0, 0, 100, 20};
  // The tool covers the first row's 100 x 20 area, and the mouse move below lands inside it.
  tip->AddTool(f.list.m_hWnd, L"table 1: alice, bob", &firstRow);
  f.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
  // The tip comes with the initial delay's timer (the guard is set for a delay of 100 ms).
  EXPECT_TRUE(Ombra::TestSupport::PumpUntil([&] { return !tip->GetShownText().empty(); }, 5000));
  EXPECT_EQ(tip->GetShownText(), L"table 1: alice, bob");
  EXPECT_TRUE(tip->IsWindowVisible());
  // A press over the list must clear the shown text and hide the tip.
  f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  EXPECT_TRUE(tip->GetShownText().empty());
  EXPECT_FALSE(tip->IsWindowVisible());
  f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
}

}  // namespace ListViewTestCases
