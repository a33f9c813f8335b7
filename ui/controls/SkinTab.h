// CSkinTab: a tab strip window whose tabs are windowless elements laid out left to right with
// an adjustable overlap. It reports activation and close requests to one handler, defers a
// close asked for by the mouse until the mouse message that caused it has been handled, and
// paints through an off-screen GDI+ buffer. The strip owns its tabs; the handler is not owned.
// A mouse-leave while the strip holds the capture (Wine sends one) does not end a press. Host UI
// thread only.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinGdiplus.h"
#include "ui/layout/WindowedUI.h"
#include "ui/layout/WindowlessUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class CSkinTab;

class ISkinTabEvent {
 public:
  // Before the active tab changes (also when it is activated again); oldId -2: none.
  virtual void OnTabActivating(long newId, long oldId) = 0;
  // Before the mouse closes a tab; *allowClose is TRUE, FALSE keeps the tab.
  virtual void OnTabClosing(long id, BOOL* allowClose) = 0;
};

// One tab of a strip: sized from its text, drawn by the strip through PaintTab.
class SKINWORK_API CSkinTabItem : public CWindowlessUI {
 public:
  // Default look (ARGB): inactive, inactive hovered, active, active hovered; text white.
  static constexpr Gdiplus::ARGB kInactiveColor = 0xFF006400;
  static constexpr Gdiplus::ARGB kInactiveHoverColor = 0xFF008000;
  static constexpr Gdiplus::ARGB kActiveColor = 0xFF8B0000;
  static constexpr Gdiplus::ARGB kActiveHoverColor = 0xFFFFC0CB;
  static constexpr Gdiplus::ARGB kTextColor = 0xFFFFFFFF;

  CSkinTabItem(long id, const wchar_t* text, bool fixed, CSkinTab* tab);

  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  // The strip paints tabs through PaintTab, in its own order.
  void Draw(Gdiplus::Graphics* graphics) override;
  virtual void PaintTab(Gdiplus::Graphics* graphics);

  SKINWORK_INLINE long GetId() const { return m_id; }
  SKINWORK_INLINE const std::wstring& GetText() const { return m_text; }
  SKINWORK_INLINE bool IsFixed() const { return m_fixed; }
  SKINWORK_INLINE bool IsActive() const { return m_active; }
  SKINWORK_INLINE bool IsHover() const { return m_hover; }
  SKINWORK_INLINE void SetActive(bool active) { m_active = active; }
  SKINWORK_INLINE void Place(const RECT& rect) { m_rect = rect; }

 private:
  long m_id;
  std::wstring m_text;
  bool m_fixed;
  bool m_active;
  bool m_hover;
  CSkinTab* m_tab;
};

// An off-screen buffer for one paint pass over a target: a 32-bit ARGB bitmap covering the
// target's visible clip bounds at the same coordinates, copied back 1:1 when it goes. Falls
// back to drawing on the target directly when the buffer cannot be made.
class SKINWORK_API CBufferedGraphics {
 public:
  explicit CBufferedGraphics(Gdiplus::Graphics* target);
  ~CBufferedGraphics();
  CBufferedGraphics(const CBufferedGraphics&) = delete;
  CBufferedGraphics& operator=(const CBufferedGraphics&) = delete;
  Gdiplus::Graphics* GetGraphics();

 private:
  Gdiplus::Graphics* m_target;
  int m_x = 0;
  int m_y = 0;
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
  std::unique_ptr<Gdiplus::Graphics> m_graphics;
};

// x of each tab: the first at leftMargin, each next overlapping its left neighbour by overlay.
SKINWORK_API std::vector<int> TabPositions(const std::vector<int>& widths, int leftMargin,
                                           int overlay);

class SKINWORK_API CSkinTab : public CWnd, public CWindowedUI {
 public:
  // An enumerator, not a static data member: users of the DLL would import such a member,
  // and the DLL exports none.
  enum : long { kNoTab = -2 };
  static constexpr Gdiplus::ARGB kBackgroundColor = 0xFF0000FF;

  CSkinTab();
  ~CSkinTab() override;

  // A child strip window of the library's class under parent.
  BOOL Create(CWnd* parent, const RECT& rect, UINT id);

  long InsertItem(const wchar_t* text, bool activate, bool fixed, long beforeId = -1,
                  bool redraw = true);
  void RemoveItem(long id, bool redraw = true);
  void SetLeftMargin(int pixels, bool redraw = true);
  void SetItemOverlay(int pixels, bool redraw = true);
  void ActivateTabItem(long id);
  SKINWORK_INLINE void SetEventHandler(ISkinTabEvent* handler) { m_handler = handler; }

  SKINWORK_INLINE long GetActiveId() const { return m_activeId; }
  SKINWORK_INLINE int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
  // The tab's rectangle in the strip; empty when there is no such tab.
  RECT GetItemRect(long id) const;

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  friend class CSkinTabItem;
  using Tabs = std::list<std::unique_ptr<CSkinTabItem>>;
  using MouseSlot = void (CWindowlessUI::*)(UINT, CPoint);

  long GenerateTabID();
  Tabs::iterator FindTabItem(long id);
  CSkinTabItem* GetActiveTabItem();
  CSkinTabItem* HitTest(CPoint clientPoint);
  void ActivateTabItem(CSkinTabItem* tab);
  void ActiveNextTabItem();
  void NotifyMouseLeave(CSkinTabItem* tab);
  void Relayout();
  CSkinTabItem* ProcessMouseMessage(MouseSlot slot, UINT flags, CPoint point);
  void CloseTabItem(CSkinTabItem* tab);
  void PerformPendingClosing();
  void DrawBackground(Gdiplus::Graphics* graphics);
  void DrawTabItems(Gdiplus::Graphics* graphics);
  // Paints the strip into dc through the off-screen buffer.
  void PaintInto(HDC dc);

  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  void OnContextMenu(CWnd* window, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnDestroy() override;

  long m_nextId;
  Tabs m_tabs;
  long m_activeId;
  BOOL m_leaveArmed;
  CSkinTabItem* m_hover;         // the tab last under the mouse
  ISkinTabEvent* m_handler;      // not owned
  CSkinTabItem* m_pendingClose;  // closed after the current mouse message
  int m_leftMargin;
  int m_overlay;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
