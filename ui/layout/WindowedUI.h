// CWindowedUI: the element face of a real child window; every skinned window control inherits
// it as its second base, after its framework window class. It holds the handle only while the
// window lives (Attach in PreSubclassWindow, Detach on WM_DESTROY) and never destroys it; a
// window that is gone is ignored. Host UI thread only.
#pragma once

#include "ui/layout/Skinwork.h"
#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CWindowedUI : public ISkinwork {
 public:
  CWindowedUI();
  CWindowedUI(const CWindowedUI&);
  CWindowedUI& operator=(const CWindowedUI&);

  void Move(int x, int y, int cx, int cy) override;
  void Hide() override;
  void Show() override;
  RECT GetRectangle() override;
  // Counts one window, even while the window does not exist.
  bool RecalculateSize(SIZE available, SIZE* result, int* windowCount) override;
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) override;
  void SetParentSkinwork(ISkinwork* parent) override;
  void NotifyChildResized(ISkinwork* child, SIZE size) override;
  virtual ~CWindowedUI();

  SKINWORK_INLINE HWND GetElementWindow() const { return m_window; }

 protected:
  SKINWORK_INLINE void Attach(HWND window) { m_window = window; }
  SKINWORK_INLINE void Detach() { m_window = nullptr; }
  SKINWORK_INLINE bool WindowExists() const { return m_window != nullptr && IsWindow(m_window); }

  HWND m_window;
  ISkinwork* m_parent;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
