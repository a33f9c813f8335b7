// A starting point for a host's rows: the bookkeeping the list view asks of every row (owner,
// custom data, index, selection, visibility) kept in fields, the reserved slots, and no-op
// focus and mouse handlers. A row derives, gives its height and drawing (and for a tree row
// its level and expand mark) and overrides what else it shows. Header only; the row belongs
// to the host, like any row.
#pragma once

#include "ui/listview/ListViewInterfaces.h"

namespace Ombra {
namespace Client {
namespace UI {

// Interface: ISkinListViewItem or ISkinListTreeViewItem.
template <class Interface>
class CSkinListViewItemBase : public Interface {
 public:
  void SetOwner(ISkinListView* list) override { m_owner = list; }
  void SetCustomData(unsigned long customData) override { m_customData = customData; }
  unsigned long GetCustomData() override { return m_customData; }
  void SetIndex(int index) override { m_index = index; }
  int GetIndex() override { return m_index; }
  void SetFocus() override {}
  void KillFocus() override {}
  void ReservedSlot7() override {}
  void Select() override { m_selected = true; }
  void Unselect() override { m_selected = false; }
  void ReservedSlot10() override {}
  int AcceptDoubleClick() override { return 0; }
  bool IsHidden() override { return m_hidden; }
  void SetVisible(bool visible) override { m_hidden = !visible; }
  void SetRectangle(int, int, int, int) override {}
  void ReservedSlot17() override {}
  void OnMouseMove(UINT, CPoint) override {}
  void OnLButtonDown(UINT, CPoint) override {}
  void OnLButtonUp(UINT, CPoint) override {}
  void OnRButtonDown(UINT, CPoint) override {}
  void OnRButtonUp(UINT, CPoint) override {}
  void OnLButtonDblClk(UINT, CPoint) override {}
  void OnMouseLeave() override {}
  void OnMouseEnter(UINT, CPoint) override {}
  // FALSE: the list view's own cursor handling.
  BOOL OnSetCursor(CWnd*, UINT, UINT, CPoint) override { return FALSE; }
  void ReservedSlot27() override {}

  ISkinListView* GetOwner() const { return m_owner; }
  bool IsSelected() const { return m_selected; }

 private:
  ISkinListView* m_owner = nullptr;
  unsigned long m_customData = 0;
  int m_index = -1;
  bool m_selected = false;
  bool m_hidden = false;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
