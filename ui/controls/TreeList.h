// Shorter tree-view and list-view programming: CTreeCtrlEx answers every navigation and insert
// with a CTreeCursor (an item bound to its tree) and CListCtrlEx adds columns and items in one
// call each. Thin wrappers over the framework's controls; they own nothing beyond their
// windows. In the global namespace, as the hosts use them. UI thread of the control only.
#pragma once

#include "ui/framework/Controls.h"
#include "ui/layout/SkinworkExport.h"

class CTreeCtrlEx;

// An item of a tree with its tree; a value, copied freely. Both are null by default, and every
// operation of a null cursor does nothing and answers null, zero or empty.
class SKINWORK_API CTreeCursor {
 public:
  CTreeCursor();
  SKINWORK_INLINE CTreeCursor(HTREEITEM item, CTreeCtrlEx* tree) : m_item(item), m_tree(tree) {}

  SKINWORK_INLINE HTREEITEM GetItem() const { return m_item; }
  SKINWORK_INLINE CTreeCtrlEx* GetTree() const { return m_tree; }
  SKINWORK_INLINE operator HTREEITEM() const { return m_item; }

  CTreeCursor GetNext(UINT code);
  CTreeCursor GetChild();
  CTreeCursor GetNextSibling();
  CTreeCursor GetPrevSibling();
  CTreeCursor GetParent();
  CTreeCursor GetNextVisible();
  CTreeCursor GetPrevVisible();
  CTreeCursor GetFirstVisible();
  CTreeCursor GetSelected();
  CTreeCursor GetDropHilight();
  CTreeCursor GetRoot();

  // A child of this item after the given one, first or last; image -1: text only.
  CTreeCursor InsertAfter(const wchar_t* text, HTREEITEM after, int image = -1);
  CTreeCursor AddHead(const wchar_t* text, int image = -1);
  CTreeCursor AddTail(const wchar_t* text, int image = -1);

  BOOL GetRect(RECT* rect, BOOL textOnly);
  CString GetText();
  BOOL GetImage(int& image, int& selectedImage);
  UINT GetState(UINT mask);
  DWORD_PTR GetData();
  int GetImageID();
  BOOL SetText(const wchar_t* text);
  BOOL SetImage(int image, int selectedImage);
  BOOL SetState(UINT state, UINT mask);
  BOOL SetData(DWORD_PTR data);
  BOOL HasChildren();
  BOOL Delete();
  BOOL Expand(UINT code = TVE_EXPAND);
  BOOL SortChildren();
  BOOL EnsureVisible();
  BOOL Select(UINT code);
  BOOL Select();
  BOOL SelectDropTarget();
  BOOL SelectSetFirstVisible();
  CEdit* EditLabel();
  CImageList* CreateDragImage();

 private:
  HTREEITEM m_item = nullptr;
  CTreeCtrlEx* m_tree = nullptr;
};

class SKINWORK_API CTreeCtrlEx : public CTreeCtrl {
 public:
  CTreeCursor GetNextItem(HTREEITEM item, UINT code);
  CTreeCursor GetChildItem(HTREEITEM item);
  CTreeCursor GetNextSiblingItem(HTREEITEM item);
  CTreeCursor GetPrevSiblingItem(HTREEITEM item);
  CTreeCursor GetParentItem(HTREEITEM item);
  CTreeCursor GetNextVisibleItem(HTREEITEM item);
  CTreeCursor GetPrevVisibleItem(HTREEITEM item);
  CTreeCursor GetFirstVisibleItem();
  CTreeCursor GetSelectedItem();
  CTreeCursor GetDropHilightItem();
  CTreeCursor GetRootItem();

  CTreeCursor InsertItem(TVINSERTSTRUCTW* insert);
  CTreeCursor InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage, UINT state,
                         UINT stateMask, LPARAM param, HTREEITEM parent, HTREEITEM after);
  CTreeCursor InsertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
  CTreeCursor InsertItem(const wchar_t* text, int image, int selectedImage,
                         HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);

  CTreeCursor HitTest(CPoint point, UINT* flags = nullptr);
  CTreeCursor HitTest(TVHITTESTINFO* info);
};

class SKINWORK_API CListCtrlEx : public CListCtrl {
 public:
  // Pixels added to a column title's width.
  static constexpr int kColumnPadding = 15;

  // The new column's index. With LVCF_SUBITEM in mask, subItem -1 means the column's index.
  int AddColumn(const wchar_t* text, int column, int subItem = -1,
                int mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
                int format = LVCFMT_LEFT);
  // Sub-item 0 inserts the item; another sets that sub-item. image -1: text only.
  int AddItem(int item, int subItem, const wchar_t* text, int image = -1);
  BOOL ReplaceItem(int item, int subItem, const wchar_t* text, int image = -1);
};
