// The windowless children of a skinned window or dialog: an ordered list, each element at most
// once, that the window draws and feeds its mouse and key messages without hit-testing. Not
// owned. Walks work on a copy, so a child may leave the list from inside its own handler; a
// child that left meanwhile is skipped. Host UI thread only.
#pragma once

#include <algorithm>
#include <vector>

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

 private:
  std::vector<CWindowlessUI*> m_children;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
