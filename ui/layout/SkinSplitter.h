// CSkinSplitter: the bar window between two view parts of a splitter layout. A left-button drag
// reports its start, every change of the distance dragged (screen pixels along the bar's axis)
// and its end to one handler. Owned by the splitter layout that made it; its window is a child
// of the layout's parent window. A mouse-leave while the bar holds the capture (Wine sends one)
// does not end the drag. Host UI thread only.
#pragma once

#include "ui/framework/Wnd.h"
#include "ui/layout/SplitterGeometry.h"
#include "ui/layout/WindowedUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class ISkinSplitterEvent {
 public:
  virtual void OnDragStart(UINT id) = 0;
  virtual void OnDragEnd(UINT id) = 0;
  virtual void OnPositionChanged(UINT id, long dx, long dy) = 0;
};

class SKINWORK_API CSkinSplitter : public CWnd, public CWindowedUI {
 public:
  // Placeholder colour of the bar (COLORREF, red); subclasses paint the real bar.
  static constexpr COLORREF kPlaceholderColor = 0x0000FF;

  CSkinSplitter(enmSplitterOrientation orientation, bool notifyWhenDragging);
  ~CSkinSplitter() override;

  BOOL Create(CWnd* parent, UINT id);
  SKINWORK_INLINE void SetSplitterEventHandler(ISkinSplitterEvent* handler) { m_handler = handler; }
  SKINWORK_INLINE void SetNotifyWhenDragging(bool notify) { m_notifyWhenDragging = notify; }
  SKINWORK_INLINE bool IsTracking() const { return m_tracking != FALSE; }

  void PreSubclassWindow() override;
  // WM_PRINTCLIENT paints the bar into the caller's DC (printing the window).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void StartTracking(CPoint screenPoint);
  void StopTracking(CPoint screenPoint);
  void EndTracking();
  void FirePositionChangedEvent(CPoint screenPoint);

  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
  void OnPaint() override;
  void OnDestroy() override;
  // Paints the placeholder bar; subclasses override OnPaint for the real one.
  void PaintInto(HDC dc);

 private:
  SKINWORK_INLINE bool HoldsCapture() const {
    return m_hWnd != nullptr && ::GetCapture() == m_hWnd;
  }
  int AxisOf(CPoint screenPoint) const;

  enmSplitterOrientation m_orientation;
  BOOL m_tracking;
  bool m_notifyWhenDragging;
  int m_start;  // screen x or y where the drag began
  int m_lastDelta;
  UINT m_id;
  ISkinSplitterEvent* m_handler;  // not owned
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
