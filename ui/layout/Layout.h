// CLayout: base of the layouts, which are windowless elements themselves so layouts nest. It
// keeps its own parent and its own rectangle (0, 0, 65536, 65536 until placed); it owns neither
// its elements nor their windows. Host UI thread only.
#pragma once

#include "ui/layout/WindowlessUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CLayout : public CWindowlessUI {
 public:
  // The rectangle of a layout that was never placed.
  static constexpr int kUnplacedExtent = 65536;

  CLayout();
  // Stores the parent only: a layout never registers itself with a window.
  void SetParentSkinwork(ISkinwork* parent) override;
  RECT GetRectangle() override;
  void NotifyChildResized(ISkinwork* child, SIZE size) override;

 protected:
  ISkinwork* m_layoutParent;
  RECT m_layoutRect;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
