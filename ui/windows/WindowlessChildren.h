// The windowless children of a skinned window or dialog: an ordered list, each element at most
// once, that the window draws and feeds its mouse and key messages without hit-testing. Not
// owned. Walks work on a copy, so a child may leave the list from inside its own handler; a
// child that left meanwhile is skipped. It also does the input handling both windows share
// (the On... calls below), so each window's handler is one call. Host UI thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "ui/framework/Wnd.h"
#include "ui/layout/MouseTrack.h"
#include "ui/layout/WindowlessHost.h"
#include "ui/layout/WindowlessUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class CWindowlessChildren {
 public:
  // An element docked in a layout is drawn by that layout, so the window of owner does not
  // take it as well.
  void Add(CWindowlessUI* child, IWindowlessHost* owner) {
    if (child == nullptr || Contains(child)) return;
    ISkinwork* parent = child->GetParentSkinwork();
    if (parent != nullptr && dynamic_cast<IWindowlessHost*>(parent) != owner) return;
    m_children.push_back(child);
  }
  void Remove(CWindowlessUI* child) {
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end()) m_children.erase(found);
  }
  bool Contains(CWindowlessUI* child) const {
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
  }
  void SetHost(HWND host) {
    ForEach([host](CWindowlessUI* child) { child->SetHostWindow(host); });
  }
  // Calls slot of every child with the message's own arguments, without hit-testing.
  template <typename... TSlotArgs, typename... TArgs>
  void Forward(void (CWindowlessUI::*slot)(TSlotArgs...), TArgs... args) const {
    ForEach([&](CWindowlessUI* child) { (child->*slot)(args...); });
  }
  template <typename TCall>
  void ForEach(TCall call) const {
    const std::vector<CWindowlessUI*> copy(m_children);
    for (CWindowlessUI* child : copy) {
      if (Contains(child)) call(child);
    }
  }

  // The input of window (the skinned window or dialog that holds this list): each message goes
  // to every child, then to the window's default handling (not the menu and the leave). The
  // window arms leave tracking at the first move, takes the capture on a left press and lets
  // it go on the release.
  void OnMouseMove(CWnd& window, UINT flags, CPoint point) {
    if (!m_leaveArmed) m_leaveArmed = TrackMouse(window.m_hWnd, TME_LEAVE);
    ForwardThenDefault(window, &CWindowlessUI::OnMouseMove, flags, point);
  }
  void OnLButtonDown(CWnd& window, UINT flags, CPoint point) {
    ::SetCapture(window.m_hWnd);
    ForwardThenDefault(window, &CWindowlessUI::OnLButtonDown, flags, point);
  }
  void OnLButtonUp(CWnd& window, UINT flags, CPoint point) {
    if (::GetCapture() == window.m_hWnd) ::ReleaseCapture();
    ForwardThenDefault(window, &CWindowlessUI::OnLButtonUp, flags, point);
  }
  void OnLButtonDblClk(CWnd& window, UINT flags, CPoint point) {
    ForwardThenDefault(window, &CWindowlessUI::OnLButtonDblClk, flags, point);
  }
  void OnMButtonDown(CWnd& window, UINT flags, CPoint point) {
    ForwardThenDefault(window, &CWindowlessUI::OnMButtonDown, flags, point);
  }
  void OnMButtonUp(CWnd& window, UINT flags, CPoint point) {
    ForwardThenDefault(window, &CWindowlessUI::OnMButtonUp, flags, point);
  }
  BOOL OnMouseWheel(CWnd& window, UINT flags, short delta, CPoint point) {
    return static_cast<BOOL>(
        ForwardThenDefault(window, &CWindowlessUI::OnMouseWheel, flags, delta, point));
  }
  void OnContextMenu(CWnd* target, CPoint point) {
    Forward(&CWindowlessUI::OnContextMenu, target, point);
  }
  // A leave while the window holds the capture of a press (Wine sends one) keeps the press.
  LRESULT OnMouseLeave(CWnd& window) {
    m_leaveArmed = FALSE;
    if (::GetCapture() != window.m_hWnd) Forward(&CWindowlessUI::OnMouseLeave);
    return 0;
  }
  void OnKeyDown(CWnd& window, UINT key, UINT repeatCount, UINT flags) {
    ForwardThenDefault(window, &CWindowlessUI::OnKeyDown, key, repeatCount, flags);
  }

 private:
  template <typename... TSlotArgs, typename... TArgs>
  LRESULT ForwardThenDefault(CWnd& window, void (CWindowlessUI::*slot)(TSlotArgs...),
                             TArgs... args) {
    Forward(slot, args...);
    return window.Default();
  }

  std::vector<CWindowlessUI*> m_children;
  BOOL m_leaveArmed = FALSE;  // leave tracking asked for and not yet reported
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
