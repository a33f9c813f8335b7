/*
 * Wraps the tree-view and list-view controls so that tree navigation and inserts return
 * CTreeCursor values that carry their tree, and list columns and items each take one call. A
 * cursor passes each operation to its CTreeCtrlEx along with its own item handle. Each CTreeCtrlEx
 * method pairs the handle that the base control returns with this. Because navigation returns a
 * cursor, calls chain, as in tree.GetRootItem().GetChild().AddTail(L"x"). A cursor with no tree
 * answers null, zero, FALSE or empty. One helper builds list items for both adding and replacing.
 */
#include "ui/controls/TreeList.h"

namespace {

// Mask for inserts that carry text plus both the normal and the selected image index.
constexpr UINT kTextAndImages = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;

}  // namespace

// ---- CTreeCursor ----

CTreeCursor::CTreeCursor() = default;

CTreeCursor CTreeCursor::GetNext(UINT code) {
  // All the relative navigation calls come here. CTreeCtrlEx::GetNextItem binds the result to the
  // same tree, so when no item matches (say, a leaf has no child), the cursor still has the tree
  // but its item is null.
  return m_tree ? m_tree->GetNextItem(m_item, code) : CTreeCursor();
}
CTreeCursor CTreeCursor::GetChild() { return GetNext(TVGN_CHILD); }
CTreeCursor CTreeCursor::GetNextSibling() { return GetNext(TVGN_NEXT); }
CTreeCursor CTreeCursor::GetPrevSibling() { return GetNext(TVGN_PREVIOUS); }
CTreeCursor CTreeCursor::GetParent() { return GetNext(TVGN_PARENT); }
CTreeCursor CTreeCursor::GetNextVisible() { return GetNext(TVGN_NEXTVISIBLE); }
CTreeCursor CTreeCursor::GetPrevVisible() { return GetNext(TVGN_PREVIOUSVISIBLE); }
// First visible, selected, drop-highlight and root belong to the whole tree, so this cursor's item
// is ignored and only its tree is used.
CTreeCursor CTreeCursor::GetFirstVisible() {
  return m_tree ? m_tree->GetFirstVisibleItem() : CTreeCursor();
}
CTreeCursor CTreeCursor::GetSelected() {
  return m_tree ? m_tree->GetSelectedItem() : CTreeCursor();
}
CTreeCursor CTreeCursor::GetDropHilight() {
  return m_tree ? m_tree->GetDropHilightItem() : CTreeCursor();
}
CTreeCursor CTreeCursor::GetRoot() { return m_tree ? m_tree->GetRootItem() : CTreeCursor(); }

// Inserts a child of this item: m_item is the parent, and after is a sibling handle or
// TVI_FIRST/TVI_LAST. An image of -1 takes the text-only overload; any other value is used for
// both the normal and the selected image.
CTreeCursor CTreeCursor::InsertAfter(const wchar_t* text, HTREEITEM after, int image) {
  if (m_tree == nullptr) return CTreeCursor();
  if (image == -1) return m_tree->InsertItem(text, m_item, after);
  return m_tree->InsertItem(text, image, image, m_item, after);
}
CTreeCursor CTreeCursor::AddHead(const wchar_t* text, int image) {
  return InsertAfter(text, TVI_FIRST, image);
}
CTreeCursor CTreeCursor::AddTail(const wchar_t* text, int image) {
  return InsertAfter(text, TVI_LAST, image);
}

BOOL CTreeCursor::GetRect(RECT* rect, BOOL textOnly) {
  return m_tree ? m_tree->GetItemRect(m_item, rect, textOnly) : FALSE;
}
CString CTreeCursor::GetText() { return m_tree ? m_tree->GetItemText(m_item) : CString(); }
BOOL CTreeCursor::GetImage(int& image, int& selectedImage) {
  return m_tree ? m_tree->GetItemImage(m_item, image, selectedImage) : FALSE;
}
UINT CTreeCursor::GetState(UINT mask) { return m_tree ? m_tree->GetItemState(m_item, mask) : 0; }
DWORD_PTR CTreeCursor::GetData() { return m_tree ? m_tree->GetItemData(m_item) : 0; }

// Asks for TVIF_IMAGE only, so iImage is the normal image, not the selected one; TVIF_HANDLE makes
// hItem choose the item.
int CTreeCursor::GetImageID() {
  if (m_tree == nullptr) return 0;
  TVITEMW item{};
  item.mask = TVIF_IMAGE | TVIF_HANDLE;
  item.hItem = m_item;
  m_tree->GetItem(&item);
  return item.iImage;
}

BOOL CTreeCursor::SetText(const wchar_t* text) {
  return m_tree ? m_tree->SetItemText(m_item, text) : FALSE;
}
BOOL CTreeCursor::SetImage(int image, int selectedImage) {
  return m_tree ? m_tree->SetItemImage(m_item, image, selectedImage) : FALSE;
}
BOOL CTreeCursor::SetState(UINT state, UINT mask) {
  return m_tree ? m_tree->SetItemState(m_item, state, mask) : FALSE;
}
BOOL CTreeCursor::SetData(DWORD_PTR data) {
  return m_tree ? m_tree->SetItemData(m_item, data) : FALSE;
}
BOOL CTreeCursor::HasChildren() { return m_tree ? m_tree->ItemHasChildren(m_item) : FALSE; }
BOOL CTreeCursor::Delete() { return m_tree ? m_tree->DeleteItem(m_item) : FALSE; }
BOOL CTreeCursor::Expand(UINT code) { return m_tree ? m_tree->Expand(m_item, code) : FALSE; }
BOOL CTreeCursor::SortChildren() { return m_tree ? m_tree->SortChildren(m_item) : FALSE; }
BOOL CTreeCursor::EnsureVisible() { return m_tree ? m_tree->EnsureVisible(m_item) : FALSE; }
BOOL CTreeCursor::Select(UINT code) { return m_tree ? m_tree->Select(m_item, code) : FALSE; }
// The Select variants fix the code: TVGN_CARET selects the item, TVGN_DROPHILITE highlights it as
// a drop target, and TVGN_FIRSTVISIBLE scrolls it to the top.
BOOL CTreeCursor::Select() { return Select(TVGN_CARET); }
BOOL CTreeCursor::SelectDropTarget() { return Select(TVGN_DROPHILITE); }
BOOL CTreeCursor::SelectSetFirstVisible() { return Select(TVGN_FIRSTVISIBLE); }
CEdit* CTreeCursor::EditLabel() { return m_tree ? m_tree->EditLabel(m_item) : nullptr; }
CImageList* CTreeCursor::CreateDragImage() {
  return m_tree ? m_tree->CreateDragImage(m_item) : nullptr;
}

// ---- CTreeCtrlEx ----

CTreeCursor CTreeCtrlEx::GetNextItem(HTREEITEM item, UINT code) {
  // The base call returns a raw handle, null when no item fits the code. It is paired with this so
  // that the cursor's later calls come back to this tree.
  return CTreeCursor(CTreeCtrl::GetNextItem(item, code), this);
}
CTreeCursor CTreeCtrlEx::GetChildItem(HTREEITEM item) { return GetNextItem(item, TVGN_CHILD); }
CTreeCursor CTreeCtrlEx::GetNextSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
CTreeCursor CTreeCtrlEx::GetPrevSiblingItem(HTREEITEM item) {
  return GetNextItem(item, TVGN_PREVIOUS);
}
CTreeCursor CTreeCtrlEx::GetParentItem(HTREEITEM item) { return GetNextItem(item, TVGN_PARENT); }
CTreeCursor CTreeCtrlEx::GetNextVisibleItem(HTREEITEM item) {
  return GetNextItem(item, TVGN_NEXTVISIBLE);
}
CTreeCursor CTreeCtrlEx::GetPrevVisibleItem(HTREEITEM item) {
  return GetNextItem(item, TVGN_PREVIOUSVISIBLE);
}
// These codes are relative to the whole tree and need no start item, hence nullptr.
CTreeCursor CTreeCtrlEx::GetFirstVisibleItem() { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
CTreeCursor CTreeCtrlEx::GetSelectedItem() { return GetNextItem(nullptr, TVGN_CARET); }
CTreeCursor CTreeCtrlEx::GetDropHilightItem() { return GetNextItem(nullptr, TVGN_DROPHILITE); }
CTreeCursor CTreeCtrlEx::GetRootItem() { return GetNextItem(nullptr, TVGN_ROOT); }

// Each insert overload ends in a base insert and binds the new handle to this tree, so even a
// failed insert gives a cursor of this tree with a null item.
CTreeCursor CTreeCtrlEx::InsertItem(TVINSERTSTRUCTW* insert) {
  return CTreeCursor(CTreeCtrl::InsertItem(insert), this);
}

CTreeCursor CTreeCtrlEx::InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage,
                                    UINT state, UINT stateMask, LPARAM param, HTREEITEM parent,
                                    HTREEITEM after) {
  return CTreeCursor(CTreeCtrl::InsertItem(mask, text, image, selectedImage, state, stateMask,
                                           param, parent, after),
                     this);
}

// Text only: the TVIF_TEXT mask makes the control ignore the zero image, state and param
// arguments.
CTreeCursor CTreeCtrlEx::InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

CTreeCursor CTreeCtrlEx::InsertItem(const wchar_t* text, int image, int selectedImage,
                                    HTREEITEM parent, HTREEITEM after) {
  return InsertItem(kTextAndImages, text, image, selectedImage, 0, 0, 0, parent, after);
}

// Returns a cursor for the item under the point; its item is null when the point hits no item.
CTreeCursor CTreeCtrlEx::HitTest(CPoint point, UINT* flags) {
  return CTreeCursor(CTreeCtrl::HitTest(point, flags), this);
}
CTreeCursor CTreeCtrlEx::HitTest(TVHITTESTINFO* info) {
  return CTreeCursor(CTreeCtrl::HitTest(info), this);
}

// ---- CListCtrlEx ----

int CListCtrlEx::AddColumn(const wchar_t* text, int column, int subItem, int mask, int format) {
  LVCOLUMNW value{};
  value.mask = static_cast<UINT>(mask);
  value.fmt = format;
  value.pszText = const_cast<wchar_t*>(text ? text : L"");
  // The width fits the title: the measured string width plus kColumnPadding. For example, a
  // 60-pixel title gives cx 75. It takes effect only when mask holds LVCF_WIDTH; null text is
  // measured and shown as empty.
  value.cx = GetStringWidth(value.pszText) + kColumnPadding;
  // iSubItem is filled only with LVCF_SUBITEM, and -1 falls back to the column index, so
  // AddColumn(L"Size", 2) gets sub-item 2.
  if (mask & LVCF_SUBITEM) value.iSubItem = subItem != -1 ? subItem : column;
  return InsertColumn(column, &value);
}

namespace {

// Builds the LVITEMW that AddItem and ReplaceItem share. Null text becomes empty, and LVIF_IMAGE
// is added only when image is not -1, so a text-only call sends no image.
LVITEMW ListItem(int item, int subItem, const wchar_t* text, int image) {
  LVITEMW value{};
  value.mask = LVIF_TEXT;
  value.iItem = item;
  value.iSubItem = subItem;
  value.pszText = const_cast<wchar_t*>(text ? text : L"");
  if (image != -1) {
    value.mask |= LVIF_IMAGE;
    value.iImage = image;
  }
  return value;
}

}  // namespace

int CListCtrlEx::AddItem(int item, int subItem, const wchar_t* text, int image) {
  const LVITEMW value = ListItem(item, subItem, text, image);
  // Sub-item 0 is the row itself and must be inserted, which returns the row's index. Other
  // sub-items exist only as cells of a row and are set, so their row must already exist; SetItem's
  // BOOL comes back as 0 or nonzero.
  if (subItem == 0) return InsertItem(&value);
  return SetItem(&value);
}

// Unlike AddItem, this never inserts, even for sub-item 0: it rewrites the text, and the image if
// given, of an existing row or cell.
BOOL CListCtrlEx::ReplaceItem(int item, int subItem, const wchar_t* text, int image) {
  const LVITEMW value = ListItem(item, subItem, text, image);
  return SetItem(&value);
}
