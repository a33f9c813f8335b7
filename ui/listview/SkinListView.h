// CSkinListView: a vertical list window of host-drawn rows (ISkinListViewItem). It stacks
// the rows with a pixel scroll offset, draws the visible ones into one off-screen bitmap,
// scrolls with the image scroll bar on its right edge, tracks hover, press and focus, keeps a
// single or multiple selection, indexes rows by custom data and reports clicks to
// ISkinListViewEvent listeners. CSkinListTreeView adds tree rows that show and hide their
// descendants when clicked. Rows and listeners belong to the host and must outlive their
// registration; the list never deletes them. UI thread only; listeners run inside the mouse
// handlers and may call back into the list.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"
#include "ui/listview/ListViewInterfaces.h"
#include "ui/listview/SuperTooltip.h"
#include "ui/scrollbar/SkinScrollBar.h"
#include "utility/ListenerRegistry.h"

namespace Gdiplus {
class Bitmap;
}

namespace Ombra {
namespace Client {
namespace UI {

enum enmItemState {
  ItemState_Normal = 0,
  ItemState_Hover = 1,
  ItemState_Pressed = 2,
  ItemState_Fixed = 3,  // left alone by the mouse handlers; nothing here sets it
};

class SKINWORK_API CSkinListView : public CWnd,
                                   public ISkinListView,
                                   public IScrollable,
                                   public Ombra::IScrollBarEvent {
 public:
  static constexpr int kScrollBarWidth = 15;  // pixels
  static constexpr UINT kScrollBarId = 1;
  static constexpr int kWheelStep = 25;  // pixels per wheel notch
  static constexpr UINT kTooltipLinkMessage = 0x8100;
  static constexpr int kTooltipInitialDelay = 100;  // ms

  CSkinListView();
  ~CSkinListView() override;

  BOOL Create(HWND parent, const RECT& rect, DWORD style);
  SKINWORK_INLINE void SetMultipleSelectionMode() { m_multipleSelection = true; }
  SKINWORK_INLINE void SetSingleSelectionMode() { m_multipleSelection = false; }
  SKINWORK_INLINE CXSuperTooltip* GetToolTip() { return &m_tooltip; }

  // ISkinListView
  void AddEventHandler(ISkinListViewEvent* handler) override;
  void RemoveEventHandler(ISkinListViewEvent* handler) override;
  SKINWORK_INLINE HWND GetWindowHandle() override { return m_hWnd; }
  bool LoadScrollBarImage(const wchar_t* xmlPath, const wchar_t* picturePath) override;
  void PushBackItem(ISkinListViewItem* item) override;
  void RemoveAllItem() override;
  void ChangeItemIndex(ISkinListViewItem* item, int newIndex) override;
  void ChangeItemCustomData(ISkinListViewItem* item, unsigned long customData) override;
  ISkinListViewItem* GetItem(int index) override;
  ISkinListViewItem* GetItemByCustomData(unsigned long customData) override;
  SKINWORK_INLINE unsigned GetItemCount() override { return static_cast<unsigned>(m_items.size()); }
  void Accept(unsigned long customData, ISkinListViewItemVisitor* visitor) override;
  void Accept(ISkinListViewItemVisitor* visitor) override;
  void GetVisibleItemRange(int* first, int* last) override;
  void RedrawItem(int index) override;
  void RedrawAll() override;

  // IScrollable
  void CalculateSize(SIZE available, SIZE* result) override;
  void ScrollTo(long x, long y) override;

  // IScrollBarEvent
  void OnBarValueChaged(Ombra::CSkinScrollBar* bar, int oldPosition, int newPosition) override;

  // For the host and tests: the selection, focus and scroll state.
  SKINWORK_INLINE const std::set<int>& GetSelectedIndices() const { return m_selected; }
  SKINWORK_INLINE int GetFocusIndex() const { return m_focus; }
  SKINWORK_INLINE int GetHoverIndex() const { return m_hover; }
  SKINWORK_INLINE int GetScrollOffset() const { return m_scrollOffset; }
  SKINWORK_INLINE enmItemState GetListState() const { return m_state; }
  SKINWORK_INLINE Ombra::CSkinScrollBar& GetScrollBar() { return m_scrollBar; }

 protected:
  virtual void DrawBackGround(Gdiplus::Graphics* graphics);
  SKINWORK_INLINE virtual void PreFireClickEvent(ISkinListViewItem* item) {}
  virtual void ProcessRightButtonClick(ISkinListViewItem* item, POINT* point, RECT* rect);
  virtual void ProcessLeftButtonClick(ISkinListViewItem* item, POINT* point, RECT* rect);
  SKINWORK_INLINE virtual void ProcessOnCreate(CREATESTRUCTW* cs) {}
  SKINWORK_INLINE virtual void OnVisibleItemResolved(int first, int last) {}

  int HitTest(CPoint point);
  void RecalculateVisibleItems();
  void RedrawBufferedBitmap();
  void AccumulateAllItemHeight();
  void SetScrollBarRange(int barRange, int totalRange);
  void ChangeState(enmItemState state);
  void ProcessChangeFocusItem(ISkinListViewItem* item);
  void ProcessSelectItemOperation(ISkinListViewItem* item, UINT flags);
  void ProcessSingleSelectItem(ISkinListViewItem* item);
  void ProcessShiftMultiSelectItem(int index);
  void ProcessCtrlMultiSelectItem(ISkinListViewItem* item);
  void ClearSelectedItems();
  void InitializeToolTip();
  void RelayEvent(UINT message, UINT flags, CPoint point);
  SKINWORK_INLINE bool IsHoverItemChanged(int index) const { return index != m_hover; }
  SKINWORK_INLINE bool IsDragging() const { return m_pressed != -1; }
  SKINWORK_INLINE bool IsValidItem(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size());
  }
  void SetItemTop(int index, int top);
  int GetItemTop(int index) const;
  void CorrectYForItem(int index, CPoint& point) const;
  void GetItemRectangle(CRect& rect, ISkinListViewItem* item);
  void MakeItemIndexedByCustomData(ISkinListViewItem* item);
  SKINWORK_INLINE void AddToolTips() {}
  int ListWidth() const;
  CRect ClientRect() const;
  // Rows were moved, shown or hidden: the next scroll step lays out every row.
  SKINWORK_INLINE void MarkLayoutStale() { m_layoutStale = true; }

  int OnCreate(LPCREATESTRUCTW cs) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  // WM_PRINTCLIENT draws what WM_PAINT draws into the caller's DC (printing the window).
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void DrawBuffer(HDC dc);

  Utility::TListenerRegistry<ISkinListViewEvent> m_listeners;
  bool m_multipleSelection = false;
  BOOL m_tracking = FALSE;
  bool m_captured = false;
  enmItemState m_state = ItemState_Normal;
  std::vector<ISkinListViewItem*> m_items;
  int m_firstVisible = -1;
  int m_lastVisible = -1;
  int m_hiddenTop = 0;
  int m_scrollOffset = 0;
  int m_totalHeight = 0;
  int m_hover = -1;
  int m_pressed = -1;
  int m_focus = -1;
  // Whether the window has the keyboard focus, as WM_SETFOCUS and WM_KILLFOCUS said: asking
  // GetFocus on every scroll step is a round trip to Wine's server.
  bool m_windowHasFocus = false;
  int m_anchor = -1;
  std::set<int> m_selected;
  std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
  Ombra::CSkinScrollBar m_scrollBar;
  int m_scrollBarWidth = kScrollBarWidth;
  // Each row's top in the content (its client y plus the scroll offset) at the last layout of
  // every row; rows appended since have none.
  std::vector<int> m_itemTops;
  std::multimap<unsigned long, ISkinListViewItem*> m_byCustomData;
  CXSuperTooltip m_tooltip;
  int m_lastWidth = 0;
  int m_lastHeight = 0;

 private:
  // The handlers of a left press, shared by WM_LBUTTONDBLCLK on rows without double clicks.
  void LeftButtonDown(UINT flags, CPoint point);
  void TakeFocus();
  void RemoveFromCustomDataIndex(ISkinListViewItem* item);
  // A scroll step: when the rows are as the last layout of every row left them (none added,
  // moved, shown or hidden through the list, the same size), only the visible ones are laid
  // out again, found among the recorded tops; otherwise RedrawAll.
  void RedrawScrolled();
  bool IsLayoutCurrent() const;
  void LayOutVisibleItems();
  // The first row whose bottom lies below content y, or -1; rows as the last layout left them.
  int FirstRowEndingBelow(int y) const;

  int m_contentHeight = 0;  // content bottom at the last layout of every row
  int m_layoutWidth = 0;    // the list width and client height of that layout
  int m_layoutHeight = 0;
  bool m_layoutStale = false;  // rows moved, shown or hidden since
};

class SKINWORK_API CSkinListTreeView : public CSkinListView {
 public:
  CSkinListTreeView();
  ~CSkinListTreeView() override;

  // Expands a collapsed row or collapses an expanded one; NULL ignored; no redraw.
  void ToggleExpand(ISkinListTreeViewItem* item);
  void RemoveAllItem() override;

 protected:
  void DrawBackGround(Gdiplus::Graphics* graphics) override;
  void PreFireClickEvent(ISkinListViewItem* item) override;
  // Shows or hides the rows below start deeper than level, as the row at start is expanded
  // or collapsed now; returns how many rows changed.
  int ExpandAllChildren(int startIndex, int level);
  int DoExpandCollapse(ISkinListTreeViewItem* item);

 private:
  bool IsExpanded(int index);
  // Expanded state of the tree rows as this list last set or saw it.
  std::map<ISkinListViewItem*, bool> m_expanded;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
