// The system control wrappers: creation through CWnd::Create and the controls' messages.
#include "ui/framework/Controls.h"

#include <string>

#include "ui/framework/FrameworkInternal.h"

using namespace Ombra::Framework;

namespace {

// W casts integers to WPARAM, and L reinterprets pointers as LPARAM, for the messages below.
template <typename T>
WPARAM W(T value) {
  return static_cast<WPARAM>(value);
}
template <typename T>
LPARAM L(T value) {
  return reinterpret_cast<LPARAM>(value);
}

// Every common control this layer wraps, registered once per process.
void LoadCommonControls() {
  // The function-local static runs the registration once per process, even with concurrent first
  // calls.
  static const bool done = [] {
    INITCOMMONCONTROLSEX init{sizeof(init),
                              ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&init);
    return true;
  }();
  (void)done;
}

}  // namespace

// ---------------------------------------------------------------- CButton

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The system button class.
  return CWnd::Create(L"Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const {
  return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0));
}
void CButton::SetCheck(int check) { ::SendMessageW(m_hWnd, BM_SETCHECK, W(check), 0); }
UINT CButton::GetState() const {
  return static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0));
}
// The low word of the window style holds the button's type and style bits.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  ::SendMessageW(m_hWnd, BM_SETSTYLE, W(style), static_cast<LPARAM>(redraw));
}
// Does nothing here. Owner-draw notifications reflected to the button arrive at this method.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- CEdit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"Edit", nullptr, style, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL noScroll) {
  ::SendMessageW(m_hWnd, EM_SETSEL, W(start), static_cast<LPARAM>(end));
  // The caret is scrolled into view unless noScroll is set.
  if (!noScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}
void CEdit::GetSel(int& start, int& end) const {
  DWORD first = 0, last = 0;
  ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first), L(&last));
  start = static_cast<int>(first);
  end = static_cast<int>(last);
}
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
  ::SendMessageW(m_hWnd, EM_REPLACESEL, W(canUndo), L(text));
}
BOOL CEdit::SetReadOnly(BOOL readOnly) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, W(readOnly), 0));
}
void CEdit::SetLimitText(UINT maxCharacters) {
  ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, W(maxCharacters), 0);
}

// Returns the permanent CEdit if one exists, then an existing temporary CEdit for the handle, and
// otherwise creates a temporary wrapper recorded with the current message depth.
CEdit* CEdit::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  if (CEdit* edit = dynamic_cast<CEdit*>(LookupPermanent(window))) return edit;
  ThreadState& state = CurrentThreadState();
  // A handle may have several temporary wrappers of different types, so only a CEdit one is
  // reused.
  auto range = state.tempWindows.equal_range(window);
  for (auto it = range.first; it != range.second; ++it) {
    if (CEdit* edit = dynamic_cast<CEdit*>(it->second.window)) return edit;
  }
  CEdit* wrapper = new CEdit;
  wrapper->m_hWnd = window;
  state.tempWindows.emplace(window, TempWindow{wrapper, state.depth});
  return wrapper;
}

// ---------------------------------------------------------------- CComboBox

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"ComboBox", nullptr, style, rect, parent, id);
}
int CComboBox::AddString(LPCWSTR text) {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_ADDSTRING, 0, L(text)));
}
int CComboBox::InsertString(int index, LPCWSTR text) {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_INSERTSTRING, W(index), L(text)));
}
int CComboBox::DeleteString(UINT index) {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_DELETESTRING, W(index), 0));
}
void CComboBox::ResetContent() { ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::GetCount() const {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0));
}
int CComboBox::GetCurSel() const {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0));
}
int CComboBox::SetCurSel(int index) {
  return static_cast<int>(::SendMessageW(m_hWnd, CB_SETCURSEL, W(index), 0));
}
void CComboBox::GetLBText(int index, CString& text) const {
  LRESULT length = ::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, W(index), 0);
  // An invalid index gives an empty text.
  if (length == CB_ERR || length < 0) {
    text.Empty();
    return;
  }
  // One extra slot holds the terminating null. For example, a length of 5 gives a buffer of 6, and
  // copying 5 characters trims it back to 5.
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  LRESULT copied = ::SendMessageW(m_hWnd, CB_GETLBTEXT, W(index), L(&buffer[0]));
  buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  text = CString(std::move(buffer));
}

// ---------------------------------------------------------------- CRichEditCtrl

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The library is loaded once and kept. A failed load is cached too and not retried.
  static const HMODULE library = LoadLibraryW(L"riched20.dll");  // kept for the process
  if (library == nullptr) return FALSE;
  return CWnd::Create(L"RichEdit20W", nullptr, style, rect, parent, id);
}
void CRichEditCtrl::SetSel(long start, long end) {
  // The selection runs from start to end in character positions.
  CHARRANGE range{start, end};
  ::SendMessageW(m_hWnd, EM_EXSETSEL, 0, L(&range));
}
void CRichEditCtrl::ReplaceSel(LPCWSTR text, BOOL canUndo) {
  ::SendMessageW(m_hWnd, EM_REPLACESEL, W(canUndo), L(text));
}
long CRichEditCtrl::GetTextLength() const {
  return static_cast<long>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}
BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, W(readOnly), 0));
}
void CRichEditCtrl::LimitText(long maxCharacters) {
  ::SendMessageW(m_hWnd, EM_EXLIMITTEXT, 0, maxCharacters);
}
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystemColor, COLORREF color) {
  return static_cast<COLORREF>(
      ::SendMessageW(m_hWnd, EM_SETBKGNDCOLOR, W(useSystemColor), static_cast<LPARAM>(color)));
}

// ---------------------------------------------------------------- CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Registers the list and tree view classes before first use.
  LoadCommonControls();
  return CWnd::Create(WC_LISTVIEWW, nullptr, style, rect, parent, id);
}
int CListCtrl::InsertColumn(int column, const LVCOLUMNW* value) {
  return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, W(column), L(value)));
}
int CListCtrl::InsertItem(const LVITEMW* item) {
  return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, L(item)));
}
BOOL CListCtrl::SetItem(const LVITEMW* item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMW, 0, L(item)));
}
BOOL CListCtrl::DeleteItem(int item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETEITEM, W(item), 0));
}
BOOL CListCtrl::DeleteAllItems() {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0));
}
int CListCtrl::GetItemCount() const {
  return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}
CString CListCtrl::GetItemText(int item, int subItem) const {
  // The control copies at most cchTextMax; grow until the text fits.
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW value{};
    value.iSubItem = subItem;
    value.pszText = &buffer[0];
    value.cchTextMax = static_cast<int>(buffer.size());
    LRESULT copied = ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, W(item), L(&value));
    // A copy that fills all but the terminator may be truncated. For example, 255 characters in
    // 256 slots doubles the buffer to 512 and asks again. Growth stops at 65536.
    if (copied < static_cast<LRESULT>(buffer.size()) - 1 || buffer.size() >= 65536) {
      buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
      return CString(std::move(buffer));
    }
    // The buffer is refilled with zeros at double size before the next attempt.
    buffer.assign(buffer.size() * 2, L'\0');
  }
}
int CListCtrl::GetStringWidth(LPCWSTR text) const {
  return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETSTRINGWIDTHW, 0, L(text)));
}
CImageList* CListCtrl::SetImageList(CImageList* list, int type) {
  // Returns a wrapper for the image list that was set before; a null list clears the slot.
  HIMAGELIST previous = reinterpret_cast<HIMAGELIST>(::SendMessageW(
      m_hWnd, LVM_SETIMAGELIST, W(type), L(list != nullptr ? list->m_hImageList : nullptr)));
  return CImageList::FromHandle(previous);
}
CImageList* CListCtrl::GetImageList(int type) const {
  return CImageList::FromHandle(
      reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, LVM_GETIMAGELIST, W(type), 0)));
}
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  return static_cast<DWORD>(
      ::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle)));
}

// ---------------------------------------------------------------- CTreeCtrl

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  LoadCommonControls();
  return CWnd::Create(WC_TREEVIEWW, nullptr, style, rect, parent, id);
}
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTW insert) {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, L(insert)));
}
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM param, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = param;
  return InsertItem(&insert);
}
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_GETNEXTITEM, W(code), L(item)));
}
BOOL CTreeCtrl::GetItem(TVITEMW* item) const {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_GETITEMW, 0, L(item)));
}
BOOL CTreeCtrl::SetItem(TVITEMW* item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_SETITEMW, 0, L(item)));
}
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  // TVM_GETITEMRECT takes the item in the rectangle's first field.
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_GETITEMRECT, W(textOnly), L(rect)));
}
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  std::wstring buffer(256, L'\0');
  for (;;) {
    TVITEMW value{};
    value.mask = TVIF_TEXT | TVIF_HANDLE;
    value.hItem = item;
    value.pszText = &buffer[0];
    value.cchTextMax = static_cast<int>(buffer.size());
    // If the item cannot be read, the text is empty.
    if (!GetItem(&value)) return CString();
    // The length is bounded by the buffer, so a text without a terminator cannot overrun it.
    size_t length = wcsnlen(value.pszText, buffer.size());
    // Same growth rule as the list view: a full buffer doubles until 65536.
    if (length < buffer.size() - 1 || buffer.size() >= 65536) {
      return CString(value.pszText, static_cast<int>(length));
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMW value{};
  value.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  value.hItem = item;
  BOOL ok = GetItem(&value);
  // The outputs are left untouched when the read fails.
  if (ok) {
    image = value.iImage;
    selectedImage = value.iSelectedImage;
  }
  return ok;
}
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const {
  return static_cast<UINT>(::SendMessageW(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item),
                                          static_cast<LPARAM>(stateMask)));
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMW value{};
  value.mask = TVIF_PARAM | TVIF_HANDLE;
  value.hItem = item;
  // Returns 0 on failure, the same value as stored data of 0.
  return GetItem(&value) ? static_cast<DWORD_PTR>(value.lParam) : 0;
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
  TVITEMW value{};
  value.mask = TVIF_TEXT | TVIF_HANDLE;
  value.hItem = item;
  value.pszText = const_cast<LPWSTR>(text);
  return SetItem(&value);
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMW value{};
  value.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  value.hItem = item;
  value.iImage = image;
  value.iSelectedImage = selectedImage;
  return SetItem(&value);
}
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT stateMask) {
  TVITEMW value{};
  value.mask = TVIF_STATE | TVIF_HANDLE;
  value.hItem = item;
  value.state = state;
  value.stateMask = stateMask;
  return SetItem(&value);
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMW value{};
  value.mask = TVIF_PARAM | TVIF_HANDLE;
  value.hItem = item;
  value.lParam = static_cast<LPARAM>(data);
  return SetItem(&value);
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMW value{};
  value.mask = TVIF_CHILDREN | TVIF_HANDLE;
  value.hItem = item;
  // The child count can be nonzero without real children, for example a callback count; any
  // nonzero value counts.
  return GetItem(&value) && value.cChildren != 0;
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, L(item)));
}
// Deleting TVI_ROOT removes every item.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_EXPAND, W(code), L(item)));
}
BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_SORTCHILDREN, 0, L(item)));
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_ENSUREVISIBLE, 0, L(item)));
}
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_SELECTITEM, W(code), L(item)));
}
UINT CTreeCtrl::GetCount() const {
  return static_cast<UINT>(::SendMessageW(m_hWnd, TVM_GETCOUNT, 0, 0));
}
// The point is in the tree's client coordinates. flags receives the hit location when it is not
// null.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM item = HitTest(&info);
  if (flags != nullptr) *flags = info.flags;
  return item;
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_HITTEST, 0, L(info)));
}
CImageList* CTreeCtrl::SetImageList(CImageList* list, int type) {
  HIMAGELIST previous = reinterpret_cast<HIMAGELIST>(::SendMessageW(
      m_hWnd, TVM_SETIMAGELIST, W(type), L(list != nullptr ? list->m_hImageList : nullptr)));
  return CImageList::FromHandle(previous);
}
CImageList* CTreeCtrl::GetImageList(int type) const {
  return CImageList::FromHandle(
      reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, TVM_GETIMAGELIST, W(type), 0)));
}
CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
  // Returns null if editing does not start. Otherwise it returns the permanent or temporary CEdit
  // for the edit window.
  return CEdit::FromHandle(
      reinterpret_cast<HWND>(::SendMessageW(m_hWnd, TVM_EDITLABELW, 0, L(item))));
}
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item) {
  HIMAGELIST list =
      reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, TVM_CREATEDRAGIMAGE, 0, L(item)));
  if (list == nullptr) return nullptr;
  // The wrapper is created here and not kept, so the caller owns it.
  CImageList* object = new CImageList;
  object->Attach(list);
  return object;
}
