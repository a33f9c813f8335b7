// Thin skinned versions of the standard controls, usable as layout elements through their
// CWindowedUI face: combo box, edit, rich edit, list view and tree view. None paints anything
// of its own. The element face holds the handle from PreSubclassWindow until the control's own
// WM_DESTROY handling has run. Owned by the host; tree listeners are not owned. Host UI thread.
#pragma once

#include "ui/controls/TreeList.h"
#include "ui/framework/Controls.h"
#include "ui/layout/WindowedUI.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CSkinComboBox : public CComboBox, public CWindowedUI {
 public:
  void PreSubclassWindow() override;

 protected:
  void OnDestroy() override;
};

class SKINWORK_API CSkinEdit : public CEdit, public CWindowedUI {
 public:
  void PreSubclassWindow() override;

 protected:
  void OnDestroy() override;
};

class SKINWORK_API CSkinRichEdit : public CRichEditCtrl, public CWindowedUI {
 public:
  void PreSubclassWindow() override;

 protected:
  void OnDestroy() override;
};

class SKINWORK_API CSkinList : public CListCtrl, public CWindowedUI {
 public:
  void PreSubclassWindow() override;

 protected:
  // The list's own handling first (it frees its items and header there), then the detach.
  void OnDestroy() override;
};

class ISkinTreeEvent {
 public:
  virtual void OnSelectionChanged(CTreeCursor& newItem, CTreeCursor& oldItem) = 0;
};

class SKINWORK_API CSkinTree : public CTreeCtrlEx, public CWindowedUI {
 public:
  CSkinTree();
  ~CSkinTree() override;

  // Listeners may add and remove listeners from inside a notification; one removed then is
  // not called any more.
  void AddSkinTreeEventHandler(ISkinTreeEvent* handler);
  void RemoveSkinTreeEventHandler(ISkinTreeEvent* handler);

  void PreSubclassWindow() override;

 protected:
  // The tree's own TVN_SELCHANGED, reflected from its parent: told to every listener.
  BOOL OnReflectNotify(NMHDR* header, LRESULT* result) override;
  void OnDestroy() override;

 private:
  Utility::TListenerRegistry<ISkinTreeEvent> m_listeners;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
