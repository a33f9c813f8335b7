// CWindowlessUI: an element without a window of its own; a rectangle in its host window's client
// area, drawn by the host's paint pass with GDI+ and fed the host's mouse and key messages (every
// element gets every message and decides from the point whether it concerns it). Owned by the
// host's code, never by the window or layout that shows it; it must leave its window
// (RemoveWindowlessChild) before it is destroyed while the window lives. Host UI thread only.
#pragma once

#include "ui/framework/Geometry.h"
#include "ui/layout/SkinGdiplus.h"
#include "ui/layout/Skinwork.h"
#include "ui/layout/SkinworkExport.h"

class CWnd;

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CWindowlessUI : public ISkinwork {
 public:
  CWindowlessUI();
  CWindowlessUI(const CWindowlessUI&);
  CWindowlessUI& operator=(const CWindowlessUI&);

  // ISkinwork
  void Move(int x, int y, int cx, int cy) override;
  void Hide() override;
  void Show() override;
  RECT GetRectangle() override;
  bool RecalculateSize(SIZE available, SIZE* result, int* windowCount) override;
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) override;
  // A skinned window or dialog parent registers the element and lends it its window; a layout
  // parent lends the window it shows in, when it has one.
  void SetParentSkinwork(ISkinwork* parent) override;
  void NotifyChildResized(ISkinwork* child, SIZE size) override;

  virtual ~CWindowlessUI();
  // Points as the host received them: client coordinates, screen ones for the wheel and menu.
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnMouseLeave();
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnMButtonDown(UINT flags, CPoint point);
  virtual void OnMButtonUp(UINT flags, CPoint point);
  virtual void OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnContextMenu(CWnd* window, CPoint point);
  virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
  virtual void Draw(Gdiplus::Graphics* graphics);
  // The window the element paints into; layouts hand it on to what they hold, so moves, hides
  // and shows of docked elements repaint.
  virtual void SetHostWindow(HWND host);

  CSize GetSize() const;
  SKINWORK_INLINE HWND GetHostWindow() const { return m_host; }
  SKINWORK_INLINE bool IsVisible() const { return m_visible; }
  SKINWORK_INLINE ISkinwork* GetParentSkinwork() const { return m_parent; }

 protected:
  // Invalidates the element's rectangle of its host, without erasing.
  void Redraw();

  RECT m_rect;
  bool m_visible;
  HWND m_host;
  ISkinwork* m_parent;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
