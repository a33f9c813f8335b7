// Text, picture, list and tree controls under Wine's null driver: labels drawn (also in a font
// family that is not installed), pictures scaled in, the list's own destroy handling, tree
// cursors and selection events reflected from a host-built parent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ui/SkinworkTest.h"
#include "ui/controls/SkinControls.h"
#include "ui/controls/SkinStatic.h"
#include "ui/windows/SkinWindow.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

// RGB only, with no alpha byte, matching the values that Rgb returns.
constexpr uint32_t kWhite = 0xFFFFFF;

// Pixels in rect of picture that are not the background colour.
int InkIn(const CWindowPicture& picture, const RECT& rect, uint32_t background) {
  // Counts pixels one by one. A 120 x 30 area has 3600 pixels, and the label tests want more than
  // 20 of them to differ from the background.
  int ink = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) ink += picture.Rgb(x, y) != background;
  }
  return ink;
}

// A white skinned window; its background is the only paint besides the children.
class WhiteWindow : public CSkinWindow {
 public:
  // An opaque white clear, so any pixel that is not white inside the window comes from a child.
  void DrawBackGround(Gdiplus::Graphics* graphics) override {
    graphics->Clear(Gdiplus::Color(0xFFFFFFFF));
  }
};

using TextControlTest = SkinworkTest;

TEST_F(TextControlTest, LabelDrawsItsTextAlsoInAFamilyThatIsNotInstalled) {
  WhiteWindow window;
  ASSERT_TRUE(window.Create(nullptr, RECT{kScreenX, kScreenY, kScreenX + 200, kScreenY + 60},
                            WS_POPUP | WS_VISIBLE));
  CSkinStatic label;
  label.Create(CRect(0, 0, 200, 30), window);
  window.AddWindowlessChild(&label);
  // The text mixes Latin and CJK characters.
  label.SetText(L"Ombra 大厅");
  // Only the left 120 of the label's 200 px are counted.
  const RECT textArea{0, 0, 120, 30};
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(window));
  EXPECT_GT(InkIn(picture, textArea, kWhite), 20) << "the default family";

  // The family named here is not installed. Ink must still appear in the text area.
  label.SetFont(L"No Such Family 7", Gdiplus::FontStyleBold, 14.0f);
  ASSERT_TRUE(picture.Print(window));
  EXPECT_GT(InkIn(picture, textArea, kWhite), 20) << "falls back to a family that exists";

  label.Hide();
  ASSERT_TRUE(picture.Print(window));
  EXPECT_EQ(InkIn(picture, textArea, kWhite), 0) << "hidden";
  // The label is taken out of the window before either goes out of scope.
  window.RemoveWindowlessChild(&label);
}

TEST_F(TextControlTest, LabelRedrawsOnlyWhenTheFontChanges) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  CSkinStatic label;
  label.Create(CRect(10, 10, 100, 30), host);
  // Clears whatever creation left to paint, so only the SetFont calls below can invalidate the
  // host.
  TakeUpdate(host);
  // These values match what the label already uses, so the call must not invalidate.
  label.SetFont(nullptr, Gdiplus::FontStyleRegular, 12.0f);
  EXPECT_FALSE(TakeUpdate(host)) << "nothing changed";
  label.SetFont(nullptr, Gdiplus::FontStyleItalic, 12.0f);
  RECT area;
  EXPECT_TRUE(TakeUpdate(host, &area));
  // The invalidated area is exactly the label's rectangle in the host's client coordinates.
  EXPECT_TRUE(SameRect(area, RECT{10, 10, 100, 30})) << area;
}

TEST_F(TextControlTest, PictureScalesItsSourceIntoTheElementAndRefusesFailedPictures) {
  WhiteWindow window;
  ASSERT_TRUE(window.Create(nullptr, RECT{kScreenX, kScreenY, kScreenX + 100, kScreenY + 60},
                            WS_POPUP | WS_VISIBLE));
  // 40 x 20 picture: left half red, right half blue.
  Gdiplus::Bitmap source(40, 20, PixelFormat32bppARGB);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x)
      source.SetPixel(x, y, Gdiplus::Color(x < 20 ? 0xFFFF0000 : 0xFF0000FF));
  }
  CImageStatic image;
  // A null source is refused.
  EXPECT_FALSE(image.Create(window, Gdiplus::Rect(0, 0, 10, 10), nullptr, Gdiplus::Rect()));
  // The source part (20, 0, 20, 10) is the top of the blue half. It is drawn into a 40 x 20
  // element at (10, 10), which doubles both sides. (14, 14) and (45, 25) fall inside 10..50 x
  // 10..30, and (60, 25) lies outside, so it stays white.
  ASSERT_TRUE(
      image.Create(window, Gdiplus::Rect(10, 10, 40, 20), &source, Gdiplus::Rect(20, 0, 20, 10)));
  window.AddWindowlessChild(&image);
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(window));
  EXPECT_EQ(picture.Rgb(14, 14), 0x0000FFu) << "only the right half, scaled twice";
  EXPECT_EQ(picture.Rgb(45, 25), 0x0000FFu);
  EXPECT_EQ(picture.Rgb(60, 25), kWhite);

  // The path names no existing file.
  Gdiplus::Bitmap missing(L"Z:\\no\\such\\picture.png");
  TakeUpdate(window);
  // The refused call keeps the old source and rectangle. It invalidates nothing at the new place,
  // (50, 30, 10, 10).
  EXPECT_FALSE(image.SetImage(Gdiplus::Rect(50, 30, 10, 10), &missing, Gdiplus::Rect(0, 0, 1, 1)));
  EXPECT_EQ(image.GetImage(), &source);
  EXPECT_TRUE(SameRect(image.GetRectangle(), RECT{10, 10, 50, 30}));
  RECT area;
  EXPECT_TRUE(TakeUpdate(window, &area));
  EXPECT_TRUE(SameRect(area, RECT{10, 10, 50, 30})) << "only the old area" << area;
  window.RemoveWindowlessChild(&image);
}

// The window procedure of a list-view superclass that remembers whether it saw WM_DESTROY.
WNDPROC g_listProc = nullptr;
bool g_listSawDestroy = false;
// Notes WM_DESTROY, then passes every message on unchanged to the stock list-view procedure.
LRESULT CALLBACK RecordingListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) g_listSawDestroy = true;
  return CallWindowProcW(g_listProc, window, message, wParam, lParam);
}

TEST_F(TextControlTest, ListRunsTheControlsOwnDestroyBeforeDetaching) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  WNDCLASSW wc{};
  // The list-view class must be registered first (InitCommonControlsEx above) before its class
  // info can be read.
  ASSERT_TRUE(GetClassInfoW(nullptr, WC_LISTVIEWW, &wc));
  g_listProc = wc.lpfnWndProc;
  wc.lpfnWndProc = RecordingListProc;
  // The copy is registered under a new name in this module, keeping the stock procedure but routed
  // through RecordingListProc.
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OmbraRecordingList";
  RegisterClassW(&wc);
  HWND handle = CreateWindowExW(0, L"OmbraRecordingList", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                0, 0, 200, 100, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(handle, nullptr);
  CSkinList list;
  ASSERT_TRUE(list.SubclassWindow(handle));
  EXPECT_EQ(list.GetElementWindow(), handle);
  // Reset right before the destroy so that only this destroy can set the flag; the globals outlive
  // each test.
  g_listSawDestroy = false;
  list.DestroyWindow();
  // The list's own destroy handling must still let the stock procedure see WM_DESTROY, and
  // afterwards it forgets its element window.
  EXPECT_TRUE(g_listSawDestroy);
  EXPECT_EQ(list.GetElementWindow(), nullptr);
}

TEST_F(TextControlTest, ListColumnsAndItems) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  CListCtrlEx list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 100}, &host, 5));
  EXPECT_EQ(list.AddColumn(L"name", 0), 0);
  EXPECT_EQ(list.AddColumn(L"seat", 1), 1);
  // The third argument sets the sub-item explicitly; without it, column 1 reports its own index as
  // the sub-item.
  EXPECT_EQ(list.AddColumn(L"score", 2, 7), 2);
  LVCOLUMNW column{};
  column.mask = LVCF_SUBITEM | LVCF_WIDTH;
  ListView_GetColumn(list.m_hWnd, 1, &column);
  EXPECT_EQ(column.iSubItem, 1) << "-1 means the column's index";
  // The column's width is the text width of its title plus kColumnPadding.
  EXPECT_EQ(column.cx, list.GetStringWidth(L"seat") + CListCtrlEx::kColumnPadding);
  ListView_GetColumn(list.m_hWnd, 2, &column);
  EXPECT_EQ(column.iSubItem, 7);

  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.AddItem(i, 0, L"row"), i);
  EXPECT_EQ(list.AddItem(3, 0, L"d"), 3);
  // Row 3 already exists, so this fills sub-item 2 of that row instead of adding a new row.
  EXPECT_TRUE(list.AddItem(3, 2, L"x"));
  EXPECT_EQ(list.GetItemText(3, 2), CString(L"x"));
  EXPECT_TRUE(list.ReplaceItem(3, 0, L"e"));
  EXPECT_EQ(list.GetItemText(3, 0), CString(L"e"));
  EXPECT_EQ(list.GetItemCount(), 4);
}

class SelectionListener : public ISkinTreeEvent {
 public:
  CSkinTree* tree = nullptr;
  ISkinTreeEvent* removeOnCall = nullptr;
  std::vector<std::pair<CString, HTREEITEM>> calls;
  // Stores the new item's text and the old item's handle, then removes removeOnCall from the tree
  // while the event is still being delivered.
  void OnSelectionChanged(CTreeCursor& newItem, CTreeCursor& oldItem) override {
    calls.emplace_back(newItem.GetText(), oldItem.GetItem());
    if (removeOnCall) tree->RemoveSkinTreeEventHandler(removeOnCall);
  }
};

TEST_F(TextControlTest, TreeCursorsNavigateAndSelectionIsReflectedToListeners) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  CSkinTree tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS, RECT{0, 0, 200, 200}, &host, 9));
  EXPECT_EQ(tree.GetElementWindow(), tree.m_hWnd);
  // AddTail appends and AddHead prepends, so the children end up in the order room 0, room 1, room
  // 2.
  CTreeCursor root = tree.InsertItem(L"hall");
  CTreeCursor first = root.AddTail(L"room 1");
  CTreeCursor second = root.AddTail(L"room 2", 3);
  CTreeCursor zeroth = root.AddHead(L"room 0");
  EXPECT_EQ(root.GetChild().GetItem(), zeroth.GetItem());
  EXPECT_EQ(zeroth.GetNextSibling().GetNextSibling().GetText(), CString(L"room 2"));
  EXPECT_EQ(second.GetPrevSibling().GetItem(), first.GetItem());
  EXPECT_EQ(second.GetParent().GetItem(), root.GetItem());
  EXPECT_EQ(second.GetImageID(), 3);
  EXPECT_TRUE(root.HasChildren());
  EXPECT_TRUE(first.SetData(77));
  EXPECT_EQ(first.GetData(), 77u);
  EXPECT_EQ(tree.GetRootItem().GetItem(), root.GetItem());

  SelectionListener a, b;
  a.tree = b.tree = &tree;
  a.removeOnCall = &b;  // b leaves while the event is being delivered
  tree.AddSkinTreeEventHandler(&a);
  tree.AddSkinTreeEventHandler(&b);
  // The selection change reaches the tree through the host; Drain dispatches whatever is still
  // queued.
  ASSERT_TRUE(first.Select());
  Drain();
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].first, CString(L"room 1"));
  // Nothing was selected before, so the old item is null.
  EXPECT_EQ(a.calls[0].second, nullptr);
  // b was registered after a and removed by a during delivery, so b is never called.
  EXPECT_TRUE(b.calls.empty());
  EXPECT_EQ(tree.GetSelectedItem().GetItem(), first.GetItem());
  EXPECT_TRUE(second.Delete());
  // A cursor with no item yields a child with no item.
  CTreeCursor none;
  EXPECT_EQ(none.GetChild().GetItem(), nullptr);
  tree.DestroyWindow();
  EXPECT_EQ(tree.GetElementWindow(), nullptr);
}

TEST_F(TextControlTest, EditComboAndRichEditAreElementsWhileTheirWindowsLive) {
  HostWindow host;
  ASSERT_TRUE(host.Make());
  CSkinEdit edit;
  CSkinComboBox combo;
  CSkinRichEdit rich;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{0, 0, 50, 20}, &host, 1));
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 30, 50, 130}, &host, 2));
  ASSERT_TRUE(rich.Create(WS_VISIBLE, RECT{0, 60, 50, 80}, &host, 3));
  CDockLayout layout;
  layout.Dock(static_cast<CWindowedUI*>(&edit), enmDockTop, 0, 20, false);
  layout.Dock(static_cast<CWindowedUI*>(&combo), enmDockTop, 0, 24, false);
  layout.Dock(static_cast<CWindowedUI*>(&rich), enmDockFill, 0, 0, false);
  // The two top docks stack from the top: 20 px for the edit, then 24 for the combo box. The rich
  // edit fills the rest, 44 to 100, and all three take the full 200 width.
  layout.Move(0, 0, 200, 100);
  EXPECT_TRUE(SameRect(edit.GetRectangle(), RECT{0, 0, 200, 20})) << edit.GetRectangle();
  EXPECT_TRUE(SameRect(rich.GetRectangle(), RECT{0, 44, 200, 100})) << rich.GetRectangle();
  for (CWindowedUI* element : std::vector<CWindowedUI*>{&edit, &combo, &rich}) {
    ::DestroyWindow(element->GetElementWindow());
    // Destroying the window through its raw handle, bypassing the wrapper, still clears the
    // element window.
    EXPECT_EQ(element->GetElementWindow(), nullptr);
  }
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
