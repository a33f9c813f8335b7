// CDockLayout: places elements along the edges of its rectangle in docking order, the fill
// element taking what is left, with all windows moved in one batch. It draws its windowless
// elements and passes them its host's input, each element once however often it is docked,
// and hands its host window on to them. It owns only its entries, never the elements. Host UI
// thread only.
#pragma once

#include <vector>

#include "ui/layout/DockGeometry.h"
#include "ui/layout/Layout.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CDockLayout : public CLayout {
 public:
  struct DockEntry {
    ISkinwork* element;
    int width;   // strip width of left and right entries
    int height;  // strip height of top and bottom entries
    int marginLeft;
    int marginTop;
    int marginRight;
    int marginBottom;
    enmDockMode mode;
  };

  CDockLayout();

  // Appends an entry, before a fill entry that is last, so the fill stays last. The same
  // element may be docked twice (two entries).
  void Dock(ISkinwork* element, enmDockMode mode, int width, int height, bool relayout = true,
            int marginLeft = 0, int marginTop = 0, int marginRight = 0, int marginBottom = 0);
  // Removes the element's first entry; nothing (no relayout either) when it is not docked.
  void Undock(ISkinwork* element, bool relayout = true);
  void SetMargin(int left, int top, int right, int bottom);
  ISkinwork* GetDockedSkinwork(UINT index);
  SKINWORK_INLINE UINT GetDockedCount() const { return static_cast<UINT>(m_entries.size()); }

  // ISkinwork
  void Move(int x, int y, int cx, int cy) override;
  void Hide() override;
  void Show() override;
  bool RecalculateSize(SIZE available, SIZE* result, int* windowCount) override;
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) override;
  void NotifyChildResized(ISkinwork* child, SIZE size) override;

  // CWindowlessUI: passed to the windowless elements in entry order, each once.
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  void OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnContextMenu(CWnd* window, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
  void Draw(Gdiplus::Graphics* graphics) override;
  void SetHostWindow(HWND host) override;

 protected:
  int FindSkinwork(ISkinwork* element);
  // Counts the windows, then places every entry in one batch over the layout rectangle.
  void RelayoutChildren();

 private:
  template <typename TCall>
  void ForEachWindowless(TCall call);

  std::vector<DockEntry> m_entries;
  int m_marginLeft;
  int m_marginTop;
  int m_marginRight;
  int m_marginBottom;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
