/*
 * Implements a skinned vertical scroll bar window whose images come from a CStateImageBundle. The
 * bar either owns a bundle that LoadResource fills by cutting named rectangles out of one picture,
 * or uses a bundle set with SetImageBundle. Range setters and mouse handlers change m_ranges
 * through the ScrollBarMath functions, call CalcBar for the thumb length, then ReDraw. Draw paints
 * the background, arrows and thumb into an off-screen bitmap. Separate states for the thumb and
 * each arrow choose which images are drawn. DrawBar also records m_thumbRect and m_thumbCentre, so
 * hit tests and drags depend on the last drawing, and the single event handler hears of every
 * change of position.
 */
#include "ui/scrollbar/SkinScrollBar.h"

#include "ui/layout/SkinGdiplus.h"

#include <tinyxml.h>

#include "utility/XmlConfig.h"

CStateImageBundle::CStateImageBundle() = default;

CStateImageBundle::~CStateImageBundle() {
  // The bundle owns every bitmap it accepted.
  for (auto& entry : m_images) delete entry.second;
}

bool CStateImageBundle::InsertImage(const std::wstring& name, Gdiplus::Bitmap* bitmap) {
  if (bitmap == nullptr) return false;
  // emplace does not replace an entry: a repeated name keeps the first bitmap, returns false and
  // leaves the new bitmap with the caller.
  return m_images.emplace(name, bitmap).second;
}

Gdiplus::Bitmap* CStateImageBundle::GetImage(const std::wstring& name) const {
  const auto found = m_images.find(name);
  return found != m_images.end() ? found->second : nullptr;
}

namespace Ombra {

namespace {

const char kResource[] = "ScrollBarResource";
const char kRect[] = "Rect";
const char kName[] = "name";
// A 1 ms hover time makes WM_MOUSEHOVER arrive almost as soon as the mouse rests.
const UINT kHoverTime = 1;  // ms

std::wstring AnsiToWide(const char* text) {
  // The length counts the terminator, so 1 or less means empty text or failure. The terminator is
  // cut off after conversion.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

bool Inside(const RECT& rect, POINT point) {
  // Unlike PtInRect, this test includes the right and bottom edges.
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
         point.y <= rect.bottom;
}

}  // namespace

// The table is indexed [type][state], so its rows and columns follow the enum values, and its
// names are the name attributes that the XML must use.
const wchar_t* const CSkinScrollBar::m_arrpImageNames[kImageTypes][kStates] = {
    {L"MinusArrow_Normal", L"MinusArrow_Hove", L"MinusArrow_Pressed", L"MinusArrow_Disabled"},
    {L"PlusArrow_Normal", L"PlusArrow_Hove", L"PlusArrow_Pressed", L"PlusArrow_Disabled"},
    {L"BackGround_Normal", L"BackGround_Hove", L"BackGround_Pressed", L"BackGround_Disabled"},
    {L"BarMin_Normal", L"BarMin_Hove", L"BarMin_Pressed", L"BarMin_Disabled"},
    {L"BarCenter_Normal", L"BarCenter_Hove", L"BarCenter_Pressed", L"BarCenter_Disabled"},
    {L"BarMax_Normal", L"BarMax_Hove", L"BarMax_Pressed", L"BarMax_Disabled"},
    {L"BarStick_Normal", L"BarStick_Hove", L"BarStick_Pressed", L"BarStick_Disabled"},
};

CSkinScrollBar::CSkinScrollBar() = default;

CSkinScrollBar::~CSkinScrollBar() {
  // The window goes first, so no handler runs with the bundle gone.
  DestroyWindow();
}

bool CSkinScrollBar::SetTotalRange(int total) {
  ApplyTotalRange(m_ranges, total);
  CalcBar();
  ReDraw();
  return true;
}

bool CSkinScrollBar::SetBarRange(int bar) {
  ApplyBarRange(m_ranges, bar);
  CalcBar();
  ReDraw();
  return true;
}

// The handler is told before CalcBar and the redraw, so it sees the new position while the old
// thumb is still on screen.
bool CSkinScrollBar::SetBarPosition(int position) {
  const int old = m_ranges.position;
  m_ranges.position = ClampPosition(m_ranges, position);
  OnBarValueChanged(old);
  CalcBar();
  ReDraw();
  return true;
}

bool CSkinScrollBar::AddScrollBarEventHandler(IScrollBarEvent* handler) {
  // There is a single handler slot, so each call replaces the previous handler.
  m_handler = handler;
  return true;
}

void CSkinScrollBar::RemoveScrollBarEventhandler(IScrollBarEvent* handler) {
  if (m_handler == handler) m_handler = nullptr;
}

bool CSkinScrollBar::SetImageBundle(CStateImageBundle* bundle) {
  // The bar does not delete this bundle, so the caller keeps it alive for as long as the bar uses
  // it.
  m_bundle = bundle;
  return true;
}

bool CSkinScrollBar::LoadResource(const wchar_t* xmlPath, const wchar_t* picturePath) {
  // A fresh, empty owned bundle replaces the current one first, so a failed load leaves the bar
  // with no images.
  m_ownedBundle.reset(new CStateImageBundle());
  m_bundle = m_ownedBundle.get();
  if (picturePath == nullptr) return false;
  std::unique_ptr<Gdiplus::Bitmap> picture(new Gdiplus::Bitmap(picturePath));
  TiXmlDocument document;
  const bool xmlRead =
      xmlPath != nullptr && Client::Utility::LoadXmlDocument(
                                document, Client::Utility::CPath(xmlPath), TIXML_ENCODING_UTF8);
  if (picture->GetLastStatus() != Gdiplus::Ok || !xmlRead) return false;
  TiXmlElement* root = document.FirstChildElement(kResource);
  TiXmlElement* element = root != nullptr ? root->FirstChildElement(kRect) : nullptr;
  // After the first Rect element, every following sibling element is read whatever its tag.
  // Elements lacking a name or any of x, y, cx or cy are skipped.
  for (; element != nullptr; element = element->NextSiblingElement()) {
    const char* name = element->Attribute(kName);
    int x = 0, y = 0, cx = 0, cy = 0;
    if (name == nullptr || element->QueryIntAttribute("x", &x) != TIXML_SUCCESS ||
        element->QueryIntAttribute("y", &y) != TIXML_SUCCESS ||
        element->QueryIntAttribute("cx", &cx) != TIXML_SUCCESS ||
        element->QueryIntAttribute("cy", &cy) != TIXML_SUCCESS) {
      continue;
    }
    // Each clone goes into the bundle, while the source picture is freed when the function
    // returns.
    Gdiplus::Bitmap* image = picture->Clone(x, y, cx, cy, picture->GetPixelFormat());
    if (image == nullptr) continue;
    if (image->GetLastStatus() != Gdiplus::Ok || !m_bundle->InsertImage(AnsiToWide(name), image)) {
      delete image;  // a failed copy, or a name that came first
    }
  }
  CalcBar();
  ReDraw();
  return true;
}

Gdiplus::Bitmap* CSkinScrollBar::GetImageByTypeAndState(enmScrollBarImageType type,
                                                        enmScrollBarState state) const {
  if (m_bundle == nullptr || type < 0 || type >= kImageTypes || state < 0 || state >= kStates) {
    return nullptr;
  }
  return m_bundle->GetImage(m_arrpImageNames[type][state]);
}

bool CSkinScrollBar::IsUsable(enmScrollBarImageType type, enmScrollBarState state) const {
  Gdiplus::Bitmap* image = GetImageByTypeAndState(type, state);
  return image != nullptr && image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() != 0 &&
         image->GetHeight() != 0;
}

ScrollBarImageHeights CSkinScrollBar::HeightsOf(enmScrollBarState state) const {
  auto height = [this, state](enmScrollBarImageType type) {
    // A height of 0 marks an image as unusable, which is how the ScrollBarMath functions recognize
    // a missing part.
    return IsUsable(type, state)
               ? static_cast<int>(GetImageByTypeAndState(type, state)->GetHeight())
               : 0;
  };
  ScrollBarImageHeights heights;
  heights.minusArrow = height(MinusArrow);
  heights.plusArrow = height(PlusArrow);
  heights.barMin = height(BarMin);
  heights.barCenter = height(BarCenter);
  heights.barMax = height(BarMax);
  heights.barStick = height(BarStick);
  return heights;
}

int CSkinScrollBar::ClientHeight() const {
  RECT client = {};
  // Without a window the height is 0, so CalcThumb finds no track and keeps the previous length.
  if (m_hWnd != nullptr) GetClientRect(&client);
  return client.bottom - client.top;
}

void CSkinScrollBar::OnBarValueChanged(int oldPosition) {
  // The handler is called only for a real change of position.
  if (m_handler != nullptr && m_ranges.position != oldPosition) {
    m_handler->OnBarValueChaged(this, oldPosition, m_ranges.position);
  }
}

bool CSkinScrollBar::IsMouseInBarRect(POINT point) const {
  // m_thumbRect comes from the last DrawBar and is empty when no thumb was drawn.
  return !IsRectEmpty(&m_thumbRect) && Inside(m_thumbRect, point);
}

bool CSkinScrollBar::IsMouseInMinArrowRect(POINT point) const {
  // The arrow's area is sized by its Normal image whatever the current state; the minus arrow sits
  // at the top-left corner.
  Gdiplus::Bitmap* image = GetImageByTypeAndState(MinusArrow, Normal);
  if (image == nullptr) return false;
  const RECT area = {0, 0, static_cast<LONG>(image->GetWidth()),
                     static_cast<LONG>(image->GetHeight())};
  return Inside(area, point);
}

bool CSkinScrollBar::IsMouseInMaxArrowRect(POINT point) const {
  Gdiplus::Bitmap* image = GetImageByTypeAndState(PlusArrow, Normal);
  if (image == nullptr || m_hWnd == nullptr) return false;
  RECT client = {};
  GetClientRect(&client);
  // The plus arrow's area is anchored to the bottom-right corner of the client area.
  const RECT area = {client.right - static_cast<LONG>(image->GetWidth()),
                     client.bottom - static_cast<LONG>(image->GetHeight()), client.right,
                     client.bottom};
  return Inside(area, point);
}

int CSkinScrollBar::TestDragTo(CPoint point) {
  m_lastDragPoint = point;
  // m_thumbCentre holds its value from before the press and m_gripPoint is set by the press, so
  // the grab offset stays fixed during the drag.
  return DragPosition(m_ranges, HeightsOf(m_barState), ClientHeight(), m_thumbLength, point.y,
                      m_thumbCentre.y, m_gripPoint.y);
}

void CSkinScrollBar::OnDragTo(CPoint point) {
  // A click on the track moves the position so that the thumb's centre lands at the click.
  // ClickPosition already keeps the result within 0..largest.
  const int position =
      ClickPosition(m_ranges, HeightsOf(m_barState), ClientHeight(), m_thumbLength, point.y);
  if (position < 0) return;
  const int old = m_ranges.position;
  m_ranges.position = position;
  OnBarValueChanged(old);
  ReDraw();
}

void CSkinScrollBar::CalcBar() {
  // The current length is passed in, so it survives when the images or the window are missing. An
  // unready thumb gets an empty rectangle, so hit tests miss it.
  const ThumbSize size = CalcThumb(m_ranges, HeightsOf(m_barState), ClientHeight(), m_thumbLength);
  m_thumbLength = size.length;
  m_thumbReady = size.ready;
  if (!m_thumbReady) SetRectEmpty(&m_thumbRect);
}

void CSkinScrollBar::DrawTiled(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* image, int top,
                               int height, int width) {
  const int tile = static_cast<int>(image->GetHeight());
  // The extra tile covers the remainder. For example, tile 10 with height 25 draws rows 0, 10 and
  // 20, the last scaled into 5 rows; with height 20 the third part is 0, and the loop stops.
  const int count = height / tile + 1;
  for (int i = 0; i < count; ++i) {
    const int y = top + i * tile;
    // The last tile ends at top + height: the whole image is scaled into what is left.
    const int part = y + tile > top + height ? top + height - y : tile;
    if (part <= 0) break;
    graphics.DrawImage(image, Gdiplus::Rect(0, y, width, part));
  }
}

void CSkinScrollBar::DrawBackGround(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client) {
  if (!IsUsable(BackGround, m_barState)) return;
  DrawTiled(graphics, GetImageByTypeAndState(BackGround, m_barState), 0, client.Height,
            client.Width);
}

void CSkinScrollBar::DrawArrow(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client) {
  // Both arrows are needed, each drawn in its own state and stretched across the client width.
  if (!IsUsable(MinusArrow, m_minusState) || !IsUsable(PlusArrow, m_plusState)) return;
  Gdiplus::Bitmap* minus = GetImageByTypeAndState(MinusArrow, m_minusState);
  Gdiplus::Bitmap* plus = GetImageByTypeAndState(PlusArrow, m_plusState);
  const int plusHeight = static_cast<int>(plus->GetHeight());
  graphics.DrawImage(minus,
                     Gdiplus::Rect(0, 0, client.Width, static_cast<INT>(minus->GetHeight())));
  graphics.DrawImage(plus, Gdiplus::Rect(0, client.Height - plusHeight, client.Width, plusHeight));
}

void CSkinScrollBar::DrawBar(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client) {
  if (!m_thumbReady) {
    SetRectEmpty(&m_thumbRect);
    return;
  }
  const ScrollBarImageHeights heights = HeightsOf(m_barState);
  // Every image of the thumb in this state, or none is drawn.
  if (heights.minusArrow == 0 || heights.plusArrow == 0 || heights.barMin == 0 ||
      heights.barMax == 0 || heights.barCenter == 0 || heights.barStick == 0) {
    return;
  }
  const ThumbPlacement thumb = PlaceThumb(m_ranges, heights, client.Height, m_thumbLength);
  if (!thumb.visible) {
    SetRectEmpty(&m_thumbRect);  // nothing to scroll: the thumb is neither drawn nor hit
    return;
  }
  graphics.DrawImage(GetImageByTypeAndState(BarMin, m_barState),
                     Gdiplus::Rect(0, thumb.top, client.Width, heights.barMin));
  graphics.DrawImage(GetImageByTypeAndState(BarMax, m_barState),
                     Gdiplus::Rect(0, thumb.bottom - heights.barMax, client.Width, heights.barMax));
  // This rectangle becomes the thumb's hit area for IsMouseInBarRect.
  m_thumbRect = {0, thumb.top, client.Width, thumb.bottom};
  if (thumb.middle <= 0 || heights.barCenter == 0) return;
  // While the thumb is pressed, the centre from before the press is kept for DragPosition's
  // offset.
  if (m_barState != Pressed) m_thumbCentre = CPoint(0, thumb.middleTop + thumb.middle / 2);
  DrawTiled(graphics, GetImageByTypeAndState(BarCenter, m_barState), thumb.middleTop, thumb.middle,
            client.Width);
  if (thumb.grip) {
    graphics.DrawImage(GetImageByTypeAndState(BarStick, m_barState),
                       Gdiplus::Rect(0, thumb.middleTop + (thumb.middle - heights.barStick) / 2,
                                     client.Width, heights.barStick));
  }
}

void CSkinScrollBar::Draw(Gdiplus::Graphics& graphics) {
  if (m_hWnd == nullptr) return;
  RECT client = {};
  GetClientRect(&client);
  if (client.right < 1 || client.bottom < 1) return;
  // Drawing into an off-screen bitmap and copying it in one DrawImage keeps the partial drawing
  // out of sight.
  Gdiplus::Bitmap buffer(client.right, client.bottom, PixelFormat32bppARGB);
  if (buffer.GetLastStatus() != Gdiplus::Ok) return;
  {
    Gdiplus::Graphics canvas(&buffer);
    const Gdiplus::Rect area(0, 0, client.right, client.bottom);
    DrawBackGround(canvas, area);
    DrawArrow(canvas, area);
    DrawBar(canvas, area);
  }
  graphics.DrawImage(&buffer, 0, 0);
}

void CSkinScrollBar::ReDraw() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  Gdiplus::Graphics graphics(dc.m_hDC);
  Draw(graphics);
}

int CSkinScrollBar::OnCreate(LPCREATESTRUCTW cs) {
  const int result = CWnd::OnCreate(cs);
  // CalcBar runs after the base handler, once the window exists and has a client height.
  CalcBar();
  return result;
}

void CSkinScrollBar::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics graphics(dc.m_hDC);
  Draw(graphics);
}

// Erasing is skipped, because every paint comes from Draw's buffer.
BOOL CSkinScrollBar::OnEraseBkgnd(HDC) { return TRUE; }

BOOL CSkinScrollBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_PRINTCLIENT) {
    // For WM_PRINTCLIENT, wParam carries the target device context, so the bar can be drawn into
    // another DC.
    Gdiplus::Graphics graphics(reinterpret_cast<HDC>(wParam));
    Draw(graphics);
    *result = 0;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CSkinScrollBar::HoverAt(CPoint point) {
  // All three parts are reset to Normal, then at most one becomes Hove, checked in the order
  // thumb, minus arrow, plus arrow.
  m_barState = m_minusState = m_plusState = Normal;
  if (IsMouseInBarRect(point)) {
    m_barState = Hove;
    m_gripPoint = point;
    m_gripPosition = m_ranges.position;
  } else if (IsMouseInMinArrowRect(point)) {
    m_minusState = Hove;
  } else if (IsMouseInMaxArrowRect(point)) {
    m_plusState = Hove;
  }
}

void CSkinScrollBar::OnMouseMove(UINT flags, CPoint point) {
  if (!m_tracking) {
    TRACKMOUSEEVENT track = {static_cast<DWORD>(sizeof(track)), TME_HOVER | TME_LEAVE, m_hWnd,
                             kHoverTime};
    // Tracking is requested once per entry; OnMouseLeave clears m_tracking, so the next entry
    // requests it again.
    m_tracking = TrackMouseEvent(&track);
  }
  if (m_barState == Pressed) {
    const int position = TestDragTo(point);
    // During a drag, a result of -1 (arrows missing, or nothing to scroll) leaves the position
    // unchanged.
    if (position != -1) SetBarPosition(position);
  } else if (IsMouseInBarRect(point)) {
    m_barState = Hove;
    m_gripPoint = point;
    m_gripPosition = m_ranges.position;
  } else if (IsMouseInMinArrowRect(point)) {
    // Only a Normal arrow turns Hove, so a pressed arrow keeps its Pressed look.
    if (m_minusState == Normal) m_minusState = Hove;
  } else if (IsMouseInMaxArrowRect(point)) {
    if (m_plusState == Normal) m_plusState = Hove;
  }
  ReDraw();
  CWnd::OnMouseMove(flags, point);
}

LRESULT CSkinScrollBar::OnMouseHover(WPARAM, LPARAM lParam) {
  // lParam of WM_MOUSEHOVER holds the cursor in client coordinates.
  if (m_barState != Disabled) HoverAt(CPoint(lParam));
  ReDraw();
  return 0;
}

LRESULT CSkinScrollBar::OnMouseLeave(WPARAM, LPARAM) {
  m_tracking = FALSE;
  // A Disabled bar keeps its state when the mouse leaves.
  if (m_barState != Disabled) m_barState = m_minusState = m_plusState = Normal;
  ReDraw();
  return 0;
}

void CSkinScrollBar::OnLButtonDown(UINT flags, CPoint point) {
  // Capture keeps mouse moves and the button release coming here while the cursor is outside the
  // bar.
  SetCapture();
  if (m_barState != Disabled) {
    if (IsMouseInBarRect(point)) {
      m_barState = Pressed;
      m_gripPoint = point;
      m_gripPosition = m_ranges.position;
    } else if (IsMouseInMinArrowRect(point)) {
      m_minusState = Pressed;
      // Each arrow press moves by one bar range, and SetBarPosition clamps the result; for
      // example, position 10 with bar 20 gives 0.
      SetBarPosition(m_ranges.position - m_ranges.bar);
    } else if (IsMouseInMaxArrowRect(point)) {
      m_plusState = Pressed;
      SetBarPosition(m_ranges.position + m_ranges.bar);
    } else {
      OnDragTo(point);
    }
  }
  ReDraw();
  CWnd::OnLButtonDown(flags, point);
}

void CSkinScrollBar::OnLButtonUp(UINT flags, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  // HoverAt recomputes the states, which ends any Pressed state on the thumb or the arrows.
  if (m_barState != Disabled) HoverAt(point);
  ReDraw();
  CWnd::OnLButtonUp(flags, point);
}

}  // namespace Ombra
