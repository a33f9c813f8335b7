// Skinned buttons: owner-drawn push buttons, check boxes and radio buttons that track their own
// visual state (normal, hover, pressed, disabled) and paint with GDI+; a group that makes radio
// buttons mutually exclusive; a windowless placeholder button. Each button is a framework button
// window with the element face CWindowedUI, so it docks in a layout. The library paints
// placeholder colours; host subclasses override DrawState and the mark operations. Owned by the
// host; handlers are not owned. A mouse-leave while the button holds the capture (Wine sends
// one) does not end a press. Host UI thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/Controls.h"
#include "ui/layout/SkinText.h"
#include "ui/layout/WindowedUI.h"
#include "ui/layout/WindowlessUI.h"

namespace Ombra {
namespace Client {
namespace UI {

class CSkinButton;

class ISkinButtonEvent {
 public:
  virtual void OnClick(CSkinButton* button) = 0;
};

class SKINWORK_API CSkinButton : public CButton, public CWindowedUI {
 public:
  enum enmButtonState { enmNormal = 0, enmHover = 1, enmPressed = 2, enmDisabled = 3 };

  // State colours of the default look (ARGB).
  static constexpr Gdiplus::ARGB kNormalColor = 0xFF0000FF;
  static constexpr Gdiplus::ARGB kHoverColor = 0xFFADD8E6;
  static constexpr Gdiplus::ARGB kPressedColor = 0xFF00008B;
  static constexpr Gdiplus::ARGB kDisabledColor = 0xFF0000FF;

  explicit CSkinButton(bool ownerDraw = false);
  ~CSkinButton() override;

  SKINWORK_INLINE void SetEventHandler(ISkinButtonEvent* handler) { m_handler = handler; }
  SKINWORK_INLINE ISkinButtonEvent* GetEventHandler() const { return m_handler; }
  SKINWORK_INLINE enmButtonState GetButtonState() const { return m_state; }
  SKINWORK_INLINE void SetTextColor(Gdiplus::ARGB color) { m_textColor = color; }
  void OnEnable(BOOL enable) override;

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  virtual void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect rect,
                         int itemState);

  static Gdiplus::ARGB StateColor(enmButtonState state);

 protected:
  void ChangeState(enmButtonState state);
  // The window text in the button's font, colour and alignment; skipped when no font exists.
  void DrawTextW(Gdiplus::Graphics* graphics, const CRect& rect);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnDestroy() override;
  // The reflected BN_CLICKED: the handler's OnClick.
  BOOL OnReflectCommand(UINT notifyCode) override;

  BOOL m_trackingArmed;
  bool m_ownerDraw;
  enmButtonState m_state;
  std::wstring m_fontName;
  Gdiplus::ARGB m_textColor;
  int m_fontStyle;
  float m_fontSize;  // pixels
  // The string format's alignment; the format itself is made when drawing, when GDI+ runs.
  Gdiplus::StringAlignment m_alignment;
  Gdiplus::StringAlignment m_lineAlignment;
  ISkinButtonEvent* m_handler;

 private:
  SKINWORK_INLINE bool HoldsCapture() const {
    return m_hWnd != nullptr && ::GetCapture() == m_hWnd;
  }
};

class SKINWORK_API CSkinCheckBox : public CSkinButton {
 public:
  enum enmCheckBoxState { enmUnchecked = 0, enmChecked = 1, enmThirdState = 2 };

  CSkinCheckBox();
  void SetCheckState(enmCheckBoxState state);
  SKINWORK_INLINE enmCheckBoxState GetCheckState() const { return m_checkState; }

  void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect rect,
                 int itemState) override;
  virtual void DrawChecked(Gdiplus::Graphics* graphics, enmButtonState state);
  virtual void DrawUnchecked(Gdiplus::Graphics* graphics, enmButtonState state);

 protected:
  // Toggles, then the button's click handling.
  BOOL OnReflectCommand(UINT notifyCode) override;

  enmCheckBoxState m_checkState;
};

class SKINWORK_API CSkinRadioButton : public CSkinButton {
 public:
  enum enmRadioButtonState { enmUnselected = 0, enmSelected = 1 };

  CSkinRadioButton();
  void SetRadioState(enmRadioButtonState state);
  SKINWORK_INLINE enmRadioButtonState GetRadioState() const { return m_radioState; }

  void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect rect,
                 int itemState) override;
  virtual void DrawSelected(Gdiplus::Graphics* graphics, enmButtonState state);
  virtual void DrawUnselected(Gdiplus::Graphics* graphics, enmButtonState state);

 protected:
  // Selects itself (the group settles the others), then the button's click handling.
  BOOL OnReflectCommand(UINT notifyCode) override;

  enmRadioButtonState m_radioState;
};

class ISkinRadioButtonGroupEvent {
 public:
  virtual void OnRadioButtonSelected(int index) = 0;
};

// Makes its members mutually exclusive by being their click handler. Detaches them (those it
// still handles) when cleared or destroyed, so a click never reaches a group that is gone.
class SKINWORK_API CSkinRadioButtonGroup : public ISkinButtonEvent {
 public:
  CSkinRadioButtonGroup();
  CSkinRadioButtonGroup(const CSkinRadioButtonGroup&);
  CSkinRadioButtonGroup& operator=(const CSkinRadioButtonGroup&);

  void OnClick(CSkinButton* button) override;
  virtual ~CSkinRadioButtonGroup();

  void AddRadioButton(CSkinRadioButton* button);
  int GetSelectedIndex() const;
  // Selects member index and unselects the others, without an event; -1 unselects all.
  void SetSelectedIndex(int index);
  void Clear();
  SKINWORK_INLINE void SetEventHandler(ISkinRadioButtonGroupEvent* handler) { m_handler = handler; }

 private:
  std::vector<CSkinRadioButton*> m_buttons;  // not owned
  ISkinRadioButtonGroupEvent* m_handler;     // not owned
};

// A windowless placeholder button: fills its rectangle red.
class SKINWORK_API CTransparentButton : public CWindowlessUI {
 public:
  static constexpr Gdiplus::ARGB kPlaceholderColor = 0xFFFF0000;
  void Draw(Gdiplus::Graphics* graphics) override;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
