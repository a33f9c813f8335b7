// CSkinWindow: a caption-less window without non-client area that paints itself with GDI+ and
// hosts windowless elements; CSkinFrameWindow adds caption and border bands for moving and
// resizing. Each owns a dock layout that fills its client area (inside the bands for the frame)
// and is its first windowless child. The base classes paint placeholder colours; host
// subclasses override Draw / DrawBackGround. Owned by the host like any window object; children
// are not owned and must leave (RemoveWindowlessChild) before they go while the window lives.
// Host UI thread only.
#pragma once

#include <vector>

#include "ui/framework/Wnd.h"
#include "ui/layout/DockLayout.h"
#include "ui/layout/WindowedUI.h"
#include "ui/layout/WindowlessHost.h"
#include "ui/windows/FrameGeometry.h"
#include "ui/windows/WindowlessChildren.h"

namespace Ombra {
namespace Client {
namespace UI {

// Stored for the host; the library calls nothing on it.
class ISkinWindowEvent;

class SKINWORK_API CSkinWindow : public CWnd, public CWindowedUI, public IWindowlessHost {
 public:
  // Placeholder background (ARGB, opaque red).
  static constexpr Gdiplus::ARGB kPlaceholderBackground = 0xFFFF0000;

  CSkinWindow();
  ~CSkinWindow() override;

  BOOL Create(HWND parent, const RECT& rect, DWORD style);
  SKINWORK_INLINE CDockLayout& GetDockLayout() { return m_layout; }
  SKINWORK_INLINE void SetEventHandler(ISkinWindowEvent* handler) { m_eventHandler = handler; }
  SKINWORK_INLINE ISkinWindowEvent* GetEventHandler() const { return m_eventHandler; }

  // IWindowlessHost
  void AddWindowlessChild(CWindowlessUI* child) override;
  void RemoveWindowlessChild(CWindowlessUI* child) override;
  SKINWORK_INLINE HWND GetHostWindow() override { return m_hWnd; }

  void GetSkinWindowRect(RECT* rect);
  void GetSkinClientRect(RECT* rect);

  virtual void Draw(Gdiplus::Graphics* graphics);
  virtual void DrawBackGround(Gdiplus::Graphics* graphics);
  // FALSE keeps the window open on WM_CLOSE.
  virtual BOOL OnClose();

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DrawChildWindowlessSkinworks(Gdiplus::Graphics* graphics);
  void SetSkinWindowRgn();

  LRESULT OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) override;
  BOOL OnNcActivate(BOOL active) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnContextMenu(CWnd* window, CPoint point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
  void OnDestroy() override;

  CDockLayout m_layout;
  CWindowlessChildren m_children;  // with the leave tracking of the input it is fed
  ISkinWindowEvent* m_eventHandler;
};

class SKINWORK_API CSkinFrameWindow : public CSkinWindow {
 public:
  // Placeholder of the bands (ARGB, opaque blue); the inside is the window's red.
  static constexpr Gdiplus::ARGB kPlaceholderBands = 0xFF0000FF;

  CSkinFrameWindow();

  void SetBorders(int caption, int left, int right, int top, int bottom);
  void SetBorders(int caption, int border);
  // The client rectangle inside the borders and the caption.
  void GetSkinClientRect(RECT* rect);
  SKINWORK_INLINE const FrameBands& GetBands() const { return m_bands; }

  void Draw(Gdiplus::Graphics* graphics) override;

 protected:
  UINT OnNormalNcHitTest(CPoint clientPoint, CRect clientRect);
  UINT OnMaximizedNcHitTest(CPoint clientPoint);

  void OnSize(UINT type, int cx, int cy) override;
  LRESULT OnNcHitTest(CPoint screenPoint) override;

  FrameBands m_bands;
};

// Fills the client rectangle blue and the inside of the bands red (the frame placeholder).
void DrawPlaceholderFrame(Gdiplus::Graphics* graphics, const RECT& client, const RECT& inside);

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
