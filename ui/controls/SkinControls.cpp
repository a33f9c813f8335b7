/*
 * Each skinned control gives its window handle to its CWindowedUI face when it is subclassed and
 * takes the handle back after its own WM_DESTROY handling. The tree also passes its reflected
 * selection change to every registered listener.
 */
#include "ui/controls/SkinControls.h"

namespace Ombra {
namespace Client {
namespace UI {

void CSkinComboBox::PreSubclassWindow() {
  // Attach runs only for a live handle, and before the base class's subclass handling, so the
  // element face already has the window while that handling runs.
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CComboBox::PreSubclassWindow();
}

void CSkinComboBox::OnDestroy() {
  // The base handling runs first so the control keeps its element face's handle while it tears
  // down; Detach then drops it.
  CComboBox::OnDestroy();
  Detach();
}

void CSkinEdit::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CEdit::PreSubclassWindow();
}

void CSkinEdit::OnDestroy() {
  CEdit::OnDestroy();
  Detach();
}

void CSkinRichEdit::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CRichEditCtrl::PreSubclassWindow();
}

void CSkinRichEdit::OnDestroy() {
  CRichEditCtrl::OnDestroy();
  Detach();
}

void CSkinList::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CListCtrl::PreSubclassWindow();
}

void CSkinList::OnDestroy() {
  CListCtrl::OnDestroy();
  Detach();
}

CSkinTree::CSkinTree() = default;
CSkinTree::~CSkinTree() = default;

void CSkinTree::AddSkinTreeEventHandler(ISkinTreeEvent* handler) { m_listeners.Add(handler); }

void CSkinTree::RemoveSkinTreeEventHandler(ISkinTreeEvent* handler) { m_listeners.Remove(handler); }

void CSkinTree::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) Attach(m_hWnd);
  CTreeCtrlEx::PreSubclassWindow();
}

BOOL CSkinTree::OnReflectNotify(NMHDR* header, LRESULT* result) {
  // Only TVN_SELCHANGEDW is handled here; a null header or any other code goes to the base tree's
  // reflection handling.
  if (header == nullptr || header->code != TVN_SELCHANGEDW)
    return CTreeCtrlEx::OnReflectNotify(header, result);
  const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
  // Both cursors wrap the item handles carried by the notification and are bound to this tree.
  CTreeCursor newItem(change->itemNew.hItem, this);
  CTreeCursor oldItem(change->itemOld.hItem, this);
  m_listeners.Fire(&ISkinTreeEvent::OnSelectionChanged, newItem, oldItem);
  // Writing 0 and returning TRUE mark the notification as handled, so the base tree does not see
  // it.
  if (result) *result = 0;
  return TRUE;
}

void CSkinTree::OnDestroy() {
  CTreeCtrlEx::OnDestroy();
  Detach();
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
