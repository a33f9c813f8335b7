// CSkinScrollBar: a vertical scroll bar drawn from state images (arrows, tiled background,
// a thumb of caps, tiled middle and grip), cut from one picture by an XML resource file. It
// keeps total range, bar range and position, reports changes to one IScrollBarEvent handler,
// and scrolls by thumb drag, track click and arrow click. The owner creates the window (the
// list view as a "Static" child). UI thread only. The bundle that LoadResource makes is owned
// and freed by the scroll bar; one given to SetImageBundle stays the caller's.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"
#include "ui/scrollbar/ScrollBarMath.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
class Rect;
}  // namespace Gdiplus

// Named bitmaps of the scroll bar's states; owns and deletes them.
class SKINWORK_API CStateImageBundle {
 public:
  CStateImageBundle();
  ~CStateImageBundle();
  CStateImageBundle(const CStateImageBundle&) = delete;
  CStateImageBundle& operator=(const CStateImageBundle&) = delete;

  // Stores bitmap under name and takes it over; false, with bitmap still the caller's, when
  // the name is present (the first bitmap stays) or an argument is null.
  bool InsertImage(const std::wstring& name, Gdiplus::Bitmap* bitmap);
  Gdiplus::Bitmap* GetImage(const std::wstring& name) const;

 private:
  std::map<std::wstring, Gdiplus::Bitmap*> m_images;
};

namespace Ombra {

class CSkinScrollBar;

class IScrollBarEvent {
 public:
  virtual void OnBarValueChaged(CSkinScrollBar* bar, int oldPosition, int newPosition) = 0;
};

class SKINWORK_API CSkinScrollBar : public CWnd {
 public:
  enum enmScrollBarImageType {
    MinusArrow = 0,
    PlusArrow = 1,
    BackGround = 2,
    BarMin = 3,
    BarCenter = 4,
    BarMax = 5,
    BarStick = 6,
  };
  enum enmScrollBarState {
    Normal = 0,
    Hove = 1,
    Pressed = 2,
    Disabled = 3,
  };
  static constexpr int kImageTypes = 7;
  static constexpr int kStates = 4;
  static const wchar_t* const m_arrpImageNames[kImageTypes][kStates];

  CSkinScrollBar();
  ~CSkinScrollBar() override;

  bool SetTotalRange(int total);
  SKINWORK_INLINE int GetTotalRange() const { return m_ranges.total; }
  bool SetBarRange(int bar);
  SKINWORK_INLINE int GetBarRange() const { return m_ranges.bar; }
  bool SetBarPosition(int position);
  SKINWORK_INLINE int GetBarPosition() const { return m_ranges.position; }
  bool AddScrollBarEventHandler(IScrollBarEvent* handler);
  void RemoveScrollBarEventhandler(IScrollBarEvent* handler);
  bool SetImageBundle(CStateImageBundle* bundle);
  // Both paths wide. False when the picture or the XML cannot be read; the scroll bar is then
  // left with an empty bundle and draws nothing.
  bool LoadResource(const wchar_t* xmlPath, const wchar_t* picturePath);

  // For tests and the owner: the thumb's rectangle at its last drawing (empty when there is no
  // thumb to hit), the state of the thumb and arrows.
  SKINWORK_INLINE RECT GetThumbRect() const { return m_thumbRect; }
  SKINWORK_INLINE enmScrollBarState GetBarState() const { return m_barState; }
  SKINWORK_INLINE enmScrollBarState GetMinusArrowState() const { return m_minusState; }
  SKINWORK_INLINE enmScrollBarState GetPlusArrowState() const { return m_plusState; }

 protected:
  Gdiplus::Bitmap* GetImageByTypeAndState(enmScrollBarImageType type,
                                          enmScrollBarState state) const;
  void OnBarValueChanged(int oldPosition);
  bool IsMouseInBarRect(POINT point) const;
  bool IsMouseInMinArrowRect(POINT point) const;
  bool IsMouseInMaxArrowRect(POINT point) const;
  int TestDragTo(CPoint point);
  void OnDragTo(CPoint point);
  void CalcBar();
  void Draw(Gdiplus::Graphics& graphics);
  void DrawBackGround(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client);
  void DrawArrow(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client);
  void DrawBar(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client);
  void ReDraw();

  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  // WM_PRINTCLIENT draws the bar into the caller's DC (printing the window).
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // Heights of the usable images of a state (0 for the others).
  ScrollBarImageHeights HeightsOf(enmScrollBarState state) const;
  bool IsUsable(enmScrollBarImageType type, enmScrollBarState state) const;
  int ClientHeight() const;
  // All three parts back to Normal, then the one under point to Hove.
  void HoverAt(CPoint point);
  void DrawTiled(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* image, int top, int height,
                 int width);

  int m_orientation = 1;
  ScrollRanges m_ranges;
  int m_thumbLength = 0;
  bool m_thumbReady = false;
  BOOL m_tracking = FALSE;
  enmScrollBarState m_barState = Normal;
  IScrollBarEvent* m_handler = nullptr;
  // Where the thumb was last drawn; empty (and never hit) before its first drawing and while
  // it cannot be drawn or there is nothing to scroll. A state without its thumb images keeps the
  // last rectangle, so the pointer still rests on the thumb.
  RECT m_thumbRect = {};
  CPoint m_gripPoint;
  int m_gripPosition = 0;
  enmScrollBarState m_minusState = Normal;
  enmScrollBarState m_plusState = Normal;
  CPoint m_thumbCentre;
  CPoint m_lastDragPoint;
  CStateImageBundle* m_bundle = nullptr;
  std::unique_ptr<CStateImageBundle> m_ownedBundle;  // the one LoadResource made
};

}  // namespace Ombra
