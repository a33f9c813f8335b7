// CSplitterLayout: view parts side by side or stacked, with a bar window between each part and
// its neighbour towards the fill part; dragging a bar resizes the part on its far side, live,
// and the fill part takes up the difference. The parts and bars are placed by an inner dock
// layout. The layout owns its bars (made by SetViewParts, freed by Destroy or the destructor)
// but not the parts. Parts are set once: a second SetViewParts is refused until Destroy. Host
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/layout/DockLayout.h"
#include "ui/layout/SkinSplitter.h"

namespace Ombra {
namespace Client {
namespace UI {

struct tagSplitterLayoutViewPart {
  ISkinwork* element;
  int size;   // width side by side, height stacked, at start
  int value;  // kept for the caller, not read
  int marginLeft;
  int marginTop;
  int marginRight;
  int marginBottom;
};

class SKINWORK_API CSplitterLayout : public CLayout, public ISkinSplitterEvent {
 public:
  explicit CSplitterLayout(enmSplitterOrientation orientation);
  ~CSplitterLayout() override;
  CSplitterLayout(const CSplitterLayout&) = delete;
  CSplitterLayout& operator=(const CSplitterLayout&) = delete;

  void Initialize(CWnd* parentWindow, UINT firstSplitterId, UINT splitterThickness);
  // Does nothing without a parent window, with first id 0, fillIndex >= count, or while parts
  // are set.
  void SetViewParts(tagSplitterLayoutViewPart* parts, UINT count, UINT fillIndex);
  // Undocks every part, destroys and frees the bars; the layout can take new parts afterwards.
  void Destroy();

  CSkinSplitter* GetSplitter(UINT index) const;
  int GetPartValue(UINT index) const;

  // ISkinwork
  void Move(int x, int y, int cx, int cy) override;
  void Hide() override;
  void Show() override;
  bool RecalculateSize(SIZE available, SIZE* result, int* windowCount) override;
  HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) override;
  void NotifyChildResized(ISkinwork* child, SIZE size) override;

  // CWindowlessUI: passed to the inner layout.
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

  // ISkinSplitterEvent
  void OnDragStart(UINT id) override;
  void OnDragEnd(UINT id) override;
  void OnPositionChanged(UINT id, long dx, long dy) override;

 protected:
  void AddViewPart(tagSplitterLayoutViewPart& part, enmDockMode mode, int index);
  ISkinwork* FindResizedSkinwork(UINT splitterId);

 private:
  enmSplitterOrientation m_orientation;
  std::vector<std::unique_ptr<CSkinSplitter>> m_splitters;  // one per bar index
  std::vector<int> m_values;                                // one per part index
  std::vector<ISkinwork*> m_parts;                          // by part index
  CWnd* m_parentWindow;
  UINT m_firstSplitterId;
  UINT m_splitterThickness;
  UINT m_fillIndex;
  ISkinwork* m_dragElement;
  RECT m_dragStart;
  CDockLayout m_inner;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
