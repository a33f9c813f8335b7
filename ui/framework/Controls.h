// Wrappers of the system controls the UI library uses: button, edit, combo box, rich edit,
// list view and tree view. Each is a CWnd whose Create makes the system class's window bound
// to the object (so subclasses see its WM_CREATE); the other operations send the control's
// own messages to m_hWnd and must be called with a window. Owned like any CWnd; UI thread.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "ui/framework/ImageList.h"
#include "ui/framework/Wnd.h"

class OMBRA_FRAMEWORK_API CButton : public CWnd {
 public:
  // WS_CHILD is added; the button's id is id.
  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // An owner-drawn button's paint (the parent's WM_DRAWITEM, reflected); the default draws
  // nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  // Reflected WM_DRAWITEM goes to DrawItem; the rest as CWnd.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class OMBRA_FRAMEWORK_API CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetLimitText(UINT maxCharacters);
  // The edit object of window: its permanent object when that is a CEdit, else a temporary
  // CEdit wrapper (freed as CWnd's temporaries). NULL for NULL.
  static CEdit* FromHandle(HWND window);
};

class OMBRA_FRAMEWORK_API CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Index of the new item, or CB_ERR / CB_ERRSPACE.
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // The text of item index; empty when there is no such item.
  void GetLBText(int index, CString& text) const;
};

// A "RichEdit20W" control (riched20.dll is loaded on first Create).
class OMBRA_FRAMEWORK_API CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(long start, long end);
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
  long GetTextLength() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void LimitText(long maxCharacters = 0);
  COLORREF SetBackgroundColor(BOOL useSystemColor, COLORREF color);
};

class OMBRA_FRAMEWORK_API CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int InsertColumn(int column, const LVCOLUMNW* value);
  int InsertItem(const LVITEMW* item);
  BOOL SetItem(const LVITEMW* item);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  CString GetItemText(int item, int subItem) const;
  int GetStringWidth(LPCWSTR text) const;
  // type LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; list NULL for none. The previous list's
  // object (FromHandle), or NULL.
  CImageList* SetImageList(CImageList* list, int type);
  CImageList* GetImageList(int type) const;
  DWORD SetExtendedStyle(DWORD exStyle);
};

class OMBRA_FRAMEWORK_API CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  HTREEITEM InsertItem(LPTVINSERTSTRUCTW insert);
  HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state,
                       UINT stateMask, LPARAM param, HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  BOOL GetItem(TVITEMW* item) const;
  BOOL SetItem(TVITEMW* item);
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  CString GetItemText(HTREEITEM item) const;
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  UINT GetItemState(HTREEITEM item, UINT stateMask) const;
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCWSTR text);
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  BOOL SetItemState(HTREEITEM item, UINT state, UINT stateMask);
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL SortChildren(HTREEITEM item);
  BOOL EnsureVisible(HTREEITEM item);
  BOOL Select(HTREEITEM item, UINT code);
  UINT GetCount() const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* info) const;
  // type TVSIL_NORMAL or TVSIL_STATE; as CListCtrl::SetImageList.
  CImageList* SetImageList(CImageList* list, int type);
  CImageList* GetImageList(int type) const;
  // The label editor's temporary CEdit (see CEdit::FromHandle), or NULL.
  CEdit* EditLabel(HTREEITEM item);
  // A new image list owned by the caller (delete it), or NULL.
  CImageList* CreateDragImage(HTREEITEM item);
};
