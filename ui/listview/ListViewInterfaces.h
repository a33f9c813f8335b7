// The list view's interfaces: the list as the host sees it (ISkinListView, IScrollable), its
// listeners and visitors, and the rows the host implements (ISkinListViewItem and the tree
// row ISkinListTreeViewItem). Slots in their fixed order, no destructors; rows and listeners
// belong to the host. Unnamed slots are never called by the list view and are kept as
// reserved functions so the slots after them keep their places.
#pragma once

#include <windows.h>

#include "ui/framework/Geometry.h"

class CWnd;
namespace Gdiplus {
class Graphics;
}

namespace Ombra {
namespace Client {
namespace UI {

class ISkinListView;

class ISkinListViewItem {
 public:
  virtual void SetOwner(ISkinListView* list) = 0;                                    // 0
  virtual void SetCustomData(unsigned long customData) = 0;                          // 1
  virtual unsigned long GetCustomData() = 0;                                         // 2
  virtual void SetIndex(int index) = 0;                                              // 3
  virtual int GetIndex() = 0;                                                        // 4
  virtual void SetFocus() = 0;                                                       // 5
  virtual void KillFocus() = 0;                                                      // 6
  virtual void ReservedSlot7() = 0;                                                  // 7
  virtual void Select() = 0;                                                         // 8
  virtual void Unselect() = 0;                                                       // 9
  virtual void ReservedSlot10() = 0;                                                 // 10
  virtual int AcceptDoubleClick() = 0;                                               // 11
  virtual int GetHeight() = 0;                                                       // 12
  virtual bool IsHidden() = 0;                                                       // 13
  virtual void SetVisible(bool visible) = 0;                                         // 14
  virtual void SetRectangle(int x, int y, int cx, int cy) = 0;                       // 15
  virtual void Draw(Gdiplus::Graphics* graphics, int x, int y, int cx, int cy) = 0;  // 16
  virtual void ReservedSlot17() = 0;                                                 // 17
  // Points in row coordinates: client x, y from the row's top.
  virtual void OnMouseMove(UINT flags, CPoint point) = 0;                                // 18
  virtual void OnLButtonDown(UINT flags, CPoint point) = 0;                              // 19
  virtual void OnLButtonUp(UINT flags, CPoint point) = 0;                                // 20
  virtual void OnRButtonDown(UINT flags, CPoint point) = 0;                              // 21
  virtual void OnRButtonUp(UINT flags, CPoint point) = 0;                                // 22
  virtual void OnLButtonDblClk(UINT flags, CPoint point) = 0;                            // 23
  virtual void OnMouseLeave() = 0;                                                       // 24
  virtual void OnMouseEnter(UINT flags, CPoint point) = 0;                               // 25
  virtual BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message, CPoint point) = 0;  // 26
  virtual void ReservedSlot27() = 0;                                                     // 27
};

class ISkinListTreeViewItem : public ISkinListViewItem {
 public:
  virtual int GetLevel() = 0;            // 28: depth, 0 at the top
  virtual void ToggleExpandState() = 0;  // 29: the row flips its own expanded mark
};

class ISkinListViewItemVisitor {
 public:
  // False stops the visit.
  virtual bool Visit(ISkinListViewItem* item) = 0;
};

class ISkinListViewEvent {
 public:
  // Points in the list's client coordinates; itemRect (0, top, client width, top + height).
  virtual void OnItemLButtonClick(ISkinListView* list, ISkinListViewItem* item, POINT* point,
                                  RECT* itemRect) = 0;
  virtual void OnItemLButtonDblClk(ISkinListView* list, ISkinListViewItem* item) = 0;
  // item NULL and the rectangle empty when no row is under the point.
  virtual void OnItemRButtonClick(ISkinListView* list, ISkinListViewItem* item, POINT* point,
                                  RECT* itemRect) = 0;
};

class ISkinListView {
 public:
  virtual void AddEventHandler(ISkinListViewEvent* handler) = 0;                             // 0
  virtual void RemoveEventHandler(ISkinListViewEvent* handler) = 0;                          // 1
  virtual HWND GetWindowHandle() = 0;                                                        // 2
  virtual bool LoadScrollBarImage(const wchar_t* xmlPath, const wchar_t* picturePath) = 0;   // 3
  virtual void PushBackItem(ISkinListViewItem* item) = 0;                                    // 4
  virtual void RemoveAllItem() = 0;                                                          // 5
  virtual void ChangeItemIndex(ISkinListViewItem* item, int newIndex) = 0;                   // 6
  virtual void ChangeItemCustomData(ISkinListViewItem* item, unsigned long customData) = 0;  // 7
  virtual ISkinListViewItem* GetItem(int index) = 0;                                         // 8
  virtual ISkinListViewItem* GetItemByCustomData(unsigned long customData) = 0;              // 9
  virtual unsigned GetItemCount() = 0;                                                       // 10
#if defined(_MSC_VER)
  // MSVC lays out overloads of one name in reverse order; these keep slots 11 and 12.
  virtual void Accept(ISkinListViewItemVisitor* visitor) = 0;                            // 12
  virtual void Accept(unsigned long customData, ISkinListViewItemVisitor* visitor) = 0;  // 11
#else
  virtual void Accept(unsigned long customData, ISkinListViewItemVisitor* visitor) = 0;  // 11
  virtual void Accept(ISkinListViewItemVisitor* visitor) = 0;                            // 12
#endif
  virtual void GetVisibleItemRange(int* first, int* last) = 0;  // 13
  virtual void RedrawItem(int index) = 0;                       // 14
  virtual void RedrawAll() = 0;                                 // 15
};

class IScrollable {
 public:
  virtual void CalculateSize(SIZE available, SIZE* result) = 0;
  virtual void ScrollTo(long x, long y) = 0;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
