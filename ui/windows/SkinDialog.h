// CSkinDialog: a modeless dialog from a template that paints itself with GDI+, hosts windowless
// elements and has caption and border bands like the skinned frame window. Its dock layout fills
// the inside of the bands and is its first windowless child from construction on; windowless
// children take the dialog's window as their host as soon as it exists. Owned by the host; the
// children are not owned. Host UI thread only.
#pragma once

#include "ui/framework/Dialog.h"
#include "ui/layout/DockLayout.h"
#include "ui/layout/WindowlessHost.h"
#include "ui/windows/FrameGeometry.h"
#include "ui/windows/WindowlessChildren.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CSkinDialog : public CDialog, public IWindowlessHost {
 public:
  // Corner ellipse of the dialog's rounded region, pixels.
  static constexpr int kCornerEllipse = 4;

  CSkinDialog(UINT templateId, CWnd* parent);
  ~CSkinDialog() override;

  BOOL Create(UINT templateId, CWnd* parent) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  virtual void Draw(Gdiplus::Graphics* graphics);

  SKINWORK_INLINE CDockLayout& GetDockLayout() { return m_layout; }
  // IWindowlessHost
  void AddWindowlessChild(CWindowlessUI* child) override;
  void RemoveWindowlessChild(CWindowlessUI* child) override;
  SKINWORK_INLINE HWND GetHostWindow() override { return m_hWnd; }

  void SetBorders(int caption, int left, int right, int top, int bottom);
  void SetBorders(int caption, int border);
  void GetSkinWindowRect(RECT* rect);
  void GetSkinClientRect(RECT* rect);
  // Moves the window so that its client area takes the rectangle's place and size.
  void MoveWindowSp(const CRect& rect);

  // WM_PRINTCLIENT paints the same picture into the caller's DC (printing the window).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void SetSkinWindowRgn();
  // The dialog's picture and then its windowless children.
  void PaintInto(HDC dc);

  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT OnNcHitTest(CPoint screenPoint) override;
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

  FrameBands m_bands;
  CDockLayout m_layout;
  CWindowlessChildren m_children;  // with the leave tracking of the input it is fed
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
