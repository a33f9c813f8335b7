/*
 * Paints owner-draw buttons, check boxes and radio buttons with GDI+ and keeps their look in step
 * with the mouse. CSkinButton holds m_state, which the mouse handlers move between normal, hover
 * and pressed and OnEnable sets to disabled; each change invalidates, and the repaint runs
 * DrawItem, which hands m_state to the virtual DrawState. The check box and radio button override
 * DrawState to draw a mark at the left with text beside it, and their reflected clicks change
 * their own state before the base forwards the click to m_handler. CSkinRadioButtonGroup makes
 * itself that handler for each member, selects the clicked one, clears the rest and reports the
 * index to its own handler.
 */
#include "ui/controls/SkinButton.h"

#include <memory>

#include "ui/layout/MouseTrack.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace {

// The check and radio mark: a box at the left, vertically centred, text after it.
constexpr int kMarkBox = 13;
// Two pixels more than the 13-pixel box, so the text starts just clear of the mark.
constexpr int kMarkTextIndent = 15;
constexpr Gdiplus::ARGB kMarkOutline = 0xFF0000FF;
constexpr Gdiplus::ARGB kMarkInk = 0xFFFFFF00;
constexpr float kCheckPenWidth = 2.0f;
// The 9-pixel dot inset by 2 ends at 11, leaving 2 pixels on each side inside the 13-pixel circle.
constexpr int kRadioDotInset = 2;
constexpr int kRadioDot = 9;

Gdiplus::Rect MarkBox(const RECT& client) {
  // Integer centring: a client 20 pixels high puts the box at top + (20 - 13) / 2 = top + 3.
  const int top = client.top + (client.bottom - client.top - kMarkBox) / 2;
  return Gdiplus::Rect(client.left, top, kMarkBox, kMarkBox);
}

// The mark's box (or circle) filled with the state colour and outlined; returns the box.
Gdiplus::Rect DrawMark(Gdiplus::Graphics* graphics, const RECT& client, Gdiplus::ARGB fillColor,
                       bool round) {
  // The fill comes first and the outline after, so the one-pixel outline stays visible over the
  // fill.
  const Gdiplus::Rect box = MarkBox(client);
  Gdiplus::SolidBrush fill{Gdiplus::Color(fillColor)};
  Gdiplus::Pen outline{Gdiplus::Color(kMarkOutline), 1.0f};
  if (round) {
    graphics->FillEllipse(&fill, box);
    graphics->DrawEllipse(&outline, box);
  } else {
    graphics->FillRectangle(&fill, box);
    graphics->DrawRectangle(&outline, box);
  }
  return box;
}

// Where the text of a check box or radio button goes: right of its mark.
CRect MarkText(const RECT& client) {
  return CRect(client.left + kMarkTextIndent, client.top, client.right, client.bottom);
}

}  // namespace

// ---- CSkinButton ----

CSkinButton::CSkinButton(bool ownerDraw)
    : m_trackingArmed(FALSE),
      m_ownerDraw(ownerDraw),
      m_state(enmNormal),
      m_fontName(kDefaultFontFamily),
      m_textColor(0xFF000000),
      m_fontStyle(Gdiplus::FontStyleRegular),
      m_fontSize(kDefaultFontSize),
      m_alignment(Gdiplus::StringAlignmentCenter),
      m_lineAlignment(Gdiplus::StringAlignmentCenter),
      m_handler(nullptr) {}

CSkinButton::~CSkinButton() { DestroyWindow(); }

// Any state other than normal, hover or pressed, enmDisabled included, takes the disabled colour.
Gdiplus::ARGB CSkinButton::StateColor(enmButtonState state) {
  switch (state) {
    case enmNormal:
      return kNormalColor;
    case enmHover:
      return kHoverColor;
    case enmPressed:
      return kPressedColor;
    default:
      return kDisabledColor;
  }
}

void CSkinButton::PreSubclassWindow() {
  if (IsWindow(m_hWnd)) {
    Attach(m_hWnd);
    // WS_CLIPSIBLINGS keeps the button's painting out of overlapping sibling windows.
    DWORD style = GetStyle() | WS_CLIPSIBLINGS;
    // The owner-draw type replaces the button type: OR-ed into a radio button, three-state
    // box or group box it would give another type that the system paints itself.
    if (m_ownerDraw) style = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
    SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
  }
  CButton::PreSubclassWindow();
}

void CSkinButton::ChangeState(enmButtonState state) {
  m_state = state;
  // Repaints without erasing. Before the window exists the new state is only stored, and the first
  // paint uses it.
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

// Reads the window text at every paint and draws it with this button's font, colour and alignment
// into rect, which the subclasses narrow to leave room for the mark.
void CSkinButton::DrawTextW(Gdiplus::Graphics* graphics, const CRect& rect) {
  CString text;
  GetWindowText(text);
  Gdiplus::StringFormat format(0, LANG_NEUTRAL);
  format.SetAlignment(m_alignment);
  format.SetLineAlignment(m_lineAlignment);
  SkinTextStyle style;
  style.family = m_fontName.c_str();
  style.size = m_fontSize;
  style.style = m_fontStyle;
  style.color = m_textColor;
  style.format = &format;
  DrawSkinText(
      graphics, text.GetString(),
      Gdiplus::RectF(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                     static_cast<Gdiplus::REAL>(rect.Width()),
                     static_cast<Gdiplus::REAL>(rect.Height())),
      style);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr) return;
  Gdiplus::Graphics graphics(item->hDC);
  // The look comes from m_state, which the mouse handlers track, not from the item state the
  // system passes.
  DrawState(&graphics, m_state, CRect(item->rcItem), static_cast<int>(item->itemState));
}

void CSkinButton::DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect, int) {
  if (graphics == nullptr) return;
  CRect client;
  GetClientRect(&client);
  Gdiplus::SolidBrush brush{Gdiplus::Color(StateColor(state))};
  // The whole client rectangle is filled, whatever rectangle was passed, and the text then goes
  // over it.
  graphics->FillRectangle(&brush, ToGdiplusRect(client));
  DrawTextW(graphics, client);
}

void CSkinButton::OnMouseMove(UINT, CPoint) {
  if (!m_trackingArmed) {
    // Hover and leave notices are armed once. OnMouseLeave clears the flag, so the next move arms
    // them again.
    m_trackingArmed = TrackMouse(m_hWnd, TME_HOVER | TME_LEAVE);
  }
  Default();
}

LRESULT CSkinButton::OnMouseHover(WPARAM, LPARAM) {
  // Hover arrives only after the mouse rests, and a disabled button ignores it so that it stays
  // enmDisabled.
  if (m_state != enmDisabled) ChangeState(enmHover);
  return 0;
}

LRESULT CSkinButton::OnMouseLeave(WPARAM, LPARAM) {
  m_trackingArmed = FALSE;
  // Wine reports a leave while the button holds the capture of a press: the press goes on.
  if (m_state != enmDisabled && !HoldsCapture()) ChangeState(enmNormal);
  return 0;
}

void CSkinButton::OnLButtonDown(UINT, CPoint) {
  // A disabled button keeps its state and also skips Default, so the press goes no further.
  if (m_state == enmDisabled) return;
  ChangeState(enmPressed);
  Default();
}

void CSkinButton::OnLButtonUp(UINT, CPoint point) {
  if (m_state != enmDisabled) {
    CRect client;
    GetClientRect(&client);
    // point is in client coordinates: a release over the button shows hover, and one dragged off
    // it shows normal.
    ChangeState(client.PtInRect(point) ? enmHover : enmNormal);
  }
  Default();
}

void CSkinButton::OnEnable(BOOL enable) {
  Default();
  if (!enable) {
    m_state = enmDisabled;
  } else if (HoldsCapture()) {
    POINT cursor;
    RECT window;
    GetCursorPos(&cursor);
    GetWindowRect(&window);
    m_state = PtInRect(&window, cursor) ? enmHover : enmNormal;
  } else {
    m_state = enmNormal;
  }
  // Invalidates with erase, unlike ChangeState, although OnEraseBkgnd skips the erase anyway.
  Invalidate(TRUE);
}

// Returning TRUE skips the background erase, so DrawState alone paints the button.
BOOL CSkinButton::OnEraseBkgnd(HDC) { return TRUE; }

void CSkinButton::OnDestroy() {
  CButton::OnDestroy();
  // Detaching after the base handling releases the handle from this object once the window is
  // gone.
  Detach();
}

BOOL CSkinButton::OnReflectCommand(UINT notifyCode) {
  // Only clicks reach m_handler, and every other notification keeps the base handling. A click is
  // reported as handled even when there is no handler.
  if (notifyCode != BN_CLICKED) return CButton::OnReflectCommand(notifyCode);
  if (m_handler) m_handler->OnClick(this);
  return TRUE;
}

// ---- CSkinCheckBox ----

CSkinCheckBox::CSkinCheckBox() : CSkinButton(true), m_checkState(enmUnchecked) {
  // White text, near-aligned so that it sits right after the mark, and vertically centred.
  m_textColor = 0xFFFFFFFF;
  m_alignment = Gdiplus::StringAlignmentNear;
  m_lineAlignment = Gdiplus::StringAlignmentCenter;
}

void CSkinCheckBox::SetCheckState(enmCheckBoxState state) {
  m_checkState = state;
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinCheckBox::DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect, int) {
  if (graphics == nullptr) return;
  // Save and Restore undo the anti-aliasing that DrawChecked sets, so the caller's Graphics is
  // left as it was.
  const Gdiplus::GraphicsState saved = graphics->Save();
  if (m_checkState == enmUnchecked) {
    DrawUnchecked(graphics, state);
  } else if (m_checkState == enmChecked || m_checkState == enmThirdState) {
    DrawChecked(graphics, state);
  }
  graphics->Restore(saved);
}

void CSkinCheckBox::DrawUnchecked(Gdiplus::Graphics* graphics, enmButtonState state) {
  CRect client;
  GetClientRect(&client);
  DrawMark(graphics, client, StateColor(state), false);
  DrawTextW(graphics, MarkText(client));
}

void CSkinCheckBox::DrawChecked(Gdiplus::Graphics* graphics, enmButtonState state) {
  CRect client;
  GetClientRect(&client);
  const Gdiplus::Rect box = DrawMark(graphics, client, StateColor(state), false);
  graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::Pen ink{Gdiplus::Color(kMarkInk), kCheckPenWidth};
  // Two strokes of the tick inside the 13-pixel box: down from (3,6) to (5,11), then up to (11,2).
  graphics->DrawLine(&ink, box.X + 3, box.Y + 6, box.X + 5, box.Y + 11);
  graphics->DrawLine(&ink, box.X + 5, box.Y + 11, box.X + 11, box.Y + 2);
  DrawTextW(graphics, MarkText(client));
}

BOOL CSkinCheckBox::OnReflectCommand(UINT notifyCode) {
  if (notifyCode == BN_CLICKED)
    SetCheckState(m_checkState == enmChecked ? enmUnchecked : enmChecked);
  return CSkinButton::OnReflectCommand(notifyCode);
}

// ---- CSkinRadioButton ----

CSkinRadioButton::CSkinRadioButton() : CSkinButton(true), m_radioState(enmUnselected) {
  m_textColor = 0xFFFFFFFF;
  m_alignment = Gdiplus::StringAlignmentNear;
  m_lineAlignment = Gdiplus::StringAlignmentCenter;
}

void CSkinRadioButton::SetRadioState(enmRadioButtonState state) {
  m_radioState = state;
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CSkinRadioButton::DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect, int) {
  if (graphics == nullptr) return;
  // Any other radio state draws nothing.
  if (m_radioState == enmUnselected) {
    DrawUnselected(graphics, state);
  } else if (m_radioState == enmSelected) {
    DrawSelected(graphics, state);
  }
}

void CSkinRadioButton::DrawUnselected(Gdiplus::Graphics* graphics, enmButtonState state) {
  CRect client;
  GetClientRect(&client);
  DrawMark(graphics, client, StateColor(state), true);
  DrawTextW(graphics, MarkText(client));
}

void CSkinRadioButton::DrawSelected(Gdiplus::Graphics* graphics, enmButtonState state) {
  CRect client;
  GetClientRect(&client);
  // Smoothing is set before the mark, so both the circle and the dot are anti-aliased.
  graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  const Gdiplus::Rect box = DrawMark(graphics, client, StateColor(state), true);
  Gdiplus::SolidBrush dot{Gdiplus::Color(kMarkInk)};
  graphics->FillEllipse(&dot, box.X + kRadioDotInset, box.Y + kRadioDotInset, kRadioDot, kRadioDot);
  DrawTextW(graphics, MarkText(client));
}

BOOL CSkinRadioButton::OnReflectCommand(UINT notifyCode) {
  // A click only ever selects. Clearing the other buttons is left to the group, which the base
  // then calls as handler.
  if (notifyCode == BN_CLICKED) m_radioState = enmSelected;
  return CSkinButton::OnReflectCommand(notifyCode);
}

// ---- CSkinRadioButtonGroup ----

CSkinRadioButtonGroup::CSkinRadioButtonGroup() : m_handler(nullptr) {}

// A copy shares the same button pointers and handler, while each button still reports to the group
// that added it. Clear's handler check relies on this.
CSkinRadioButtonGroup::CSkinRadioButtonGroup(const CSkinRadioButtonGroup&) = default;

CSkinRadioButtonGroup& CSkinRadioButtonGroup::operator=(const CSkinRadioButtonGroup&) = default;

CSkinRadioButtonGroup::~CSkinRadioButtonGroup() { Clear(); }

// Makes the group the button's handler, replacing any previous one. A null button is ignored, and
// duplicates are not checked.
void CSkinRadioButtonGroup::AddRadioButton(CSkinRadioButton* button) {
  if (button == nullptr) return;
  button->SetEventHandler(this);
  m_buttons.push_back(button);
}

int CSkinRadioButtonGroup::GetSelectedIndex() const {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    // The first selected member wins, and the result is -1 when none is selected or the group is
    // empty.
    if (m_buttons[i]->GetRadioState() == CSkinRadioButton::enmSelected) return static_cast<int>(i);
  }
  return -1;
}

void CSkinRadioButtonGroup::SetSelectedIndex(int index) {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    // An index outside the range, such as -1, leaves every member unselected.
    m_buttons[i]->SetRadioState(static_cast<int>(i) == index ? CSkinRadioButton::enmSelected
                                                             : CSkinRadioButton::enmUnselected);
  }
}

void CSkinRadioButtonGroup::Clear() {
  // Only members this group still handles: a copy of the group may have taken them over.
  for (CSkinRadioButton* button : m_buttons) {
    if (button->GetEventHandler() == this) button->SetEventHandler(nullptr);
  }
  m_buttons.clear();
}

void CSkinRadioButtonGroup::OnClick(CSkinButton* button) {
  auto* clicked = dynamic_cast<CSkinRadioButton*>(button);
  if (clicked == nullptr) return;
  int index = -1;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const bool isClicked = m_buttons[i] == clicked;
    // One pass selects the clicked member and unselects the rest. A button not in the list leaves
    // all members unselected and reports -1.
    if (isClicked) index = static_cast<int>(i);
    m_buttons[i]->SetRadioState(isClicked ? CSkinRadioButton::enmSelected
                                          : CSkinRadioButton::enmUnselected);
  }
  if (m_handler) m_handler->OnRadioButtonSelected(index);
}

// ---- CTransparentButton ----

void CTransparentButton::Draw(Gdiplus::Graphics* graphics) {
  // Paints only a placeholder colour over m_rect, with no text and no state.
  if (graphics == nullptr) return;
  Gdiplus::SolidBrush brush{Gdiplus::Color(kPlaceholderColor)};
  graphics->FillRectangle(&brush, ToGdiplusRect(m_rect));
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
