/*
 * Implements a dialog created from a resource template that drops its caption and client edge,
 * clips itself to a rounded region and paints itself with GDI+: the placeholder frame first, then
 * each windowless child over it. Its dock layout is the first windowless child from the
 * constructor on and is resized on every WM_SIZE to the interior left by the caption and border
 * bands. Mouse and key messages go through m_children, which forwards each to every child and then
 * to default handling. WM_NCHITTEST turns points in the bands into frame hit codes, and children
 * added before the window existed get its handle in OnInitDialog.
 */
#include "ui/windows/SkinDialog.h"

#include "ui/windows/SkinWindow.h"

namespace Ombra {
namespace Client {
namespace UI {

CSkinDialog::CSkinDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_bands(DefaultFrameBands()) {
  // The layout is added before the window exists, so it leads the list and is drawn and fed input
  // before any child added later.
  m_children.Add(&m_layout, this);
}

CSkinDialog::~CSkinDialog() { DestroyWindow(); }

BOOL CSkinDialog::Create(UINT templateId, CWnd* parent) {
  return CDialog::Create(MAKEINTRESOURCEW(templateId), parent);
}

BOOL CSkinDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The system caption and sunken edge are removed because the bands drawn by Draw and tested in
  // OnNcHitTest take their place.
  ModifyStyle(WS_CAPTION, 0);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  // Children registered before the window existed paint into it from now on.
  m_children.SetHost(m_hWnd);
  return TRUE;
}

void CSkinDialog::DoDataExchange(CDataExchange*) {}

void CSkinDialog::Draw(Gdiplus::Graphics* graphics) {
  RECT client;
  RECT inside;
  GetClientRect(&client);
  GetSkinClientRect(&inside);
  DrawPlaceholderFrame(graphics, client, inside);
}

void CSkinDialog::AddWindowlessChild(CWindowlessUI* child) {
  m_children.Add(child, this);
  // Add drops a null child, a duplicate or one docked under another host, so the handle is set
  // only for a listed child; before the window exists, OnInitDialog hands it over instead.
  if (child && m_hWnd && m_children.Contains(child)) child->SetHostWindow(m_hWnd);
}

void CSkinDialog::RemoveWindowlessChild(CWindowlessUI* child) { m_children.Remove(child); }

void CSkinDialog::SetBorders(int caption, int left, int right, int top, int bottom) {
  SetFrameBorders(m_bands, caption, left, right, top, bottom);
}

void CSkinDialog::SetBorders(int caption, int border) {
  SetBorders(caption, border, border, border, border);
}

void CSkinDialog::GetSkinWindowRect(RECT* rect) {
  if (rect) GetClientRect(rect);
}

void CSkinDialog::GetSkinClientRect(RECT* rect) {
  if (rect == nullptr) return;
  RECT client;
  GetClientRect(&client);
  *rect = BandInterior(client, m_bands);
}

void CSkinDialog::MoveWindowSp(const CRect& rect) {
  RECT window;
  RECT client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Example: a 420 by 330 window with a 400 by 300 client area gives extraX 20 and extraY 30, so a
  // 100 by 80 rect becomes a 120 by 110 window at the rect's top-left.
  const int extraX = (window.right - window.left) - (client.right - client.left);
  const int extraY = (window.bottom - window.top) - (client.bottom - client.top);
  MoveWindow(rect.left, rect.top, rect.Width() + extraX, rect.Height() + extraY, TRUE);
}

void CSkinDialog::SetSkinWindowRgn() {
  if (!IsWindow(m_hWnd)) return;
  RECT client;
  GetClientRect(&client);
  // A window region is in window coordinates, so the rounded rectangle is shifted by where the
  // client area starts inside the window.
  const POINT origin = ClientOriginInWindow(m_hWnd);
  SetWindowRgn(CreateRoundRectRgn(origin.x, origin.y, origin.x + client.right + 1,
                                  origin.y + client.bottom + 1, kCornerEllipse, kCornerEllipse),
               TRUE);
  InvalidateRect(nullptr, FALSE);
}

BOOL CSkinDialog::OnEraseBkgnd(HDC) { return TRUE; }

void CSkinDialog::OnPaint() {
  CPaintDC dc(this);
  PaintInto(dc.m_hDC);
}

void CSkinDialog::PaintInto(HDC dc) {
  Gdiplus::Graphics graphics(dc);
  Draw(&graphics);
  // Children draw after the frame so they paint over it, in list order with the layout first.
  m_children.ForEach([&](CWindowlessUI* child) { child->Draw(&graphics); });
}

LRESULT CSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    PaintInto(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CSkinDialog::OnSize(UINT, int cx, int cy) {
  Default();
  SetSkinWindowRgn();
  // The layout rectangle comes from cx and cy, the new client size, and is moved only after the
  // region has been reset for that size.
  const RECT inside = BandInterior(RECT{0, 0, cx, cy}, m_bands);
  m_layout.Move(inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top);
}

LRESULT CSkinDialog::OnNcHitTest(CPoint screenPoint) {
  CPoint point = screenPoint;
  ScreenToClient(&point);
  RECT client;
  GetClientRect(&client);
  const UINT code = NormalFrameHitTest(point, client, m_bands);
  // A zero code means the point lies in no band, so the default hit test decides.
  return code != 0 ? code : Default();
}

void CSkinDialog::OnMouseMove(UINT flags, CPoint point) {
  m_children.OnMouseMove(*this, flags, point);
}

void CSkinDialog::OnLButtonDown(UINT flags, CPoint point) {
  m_children.OnLButtonDown(*this, flags, point);
}

void CSkinDialog::OnLButtonUp(UINT flags, CPoint point) {
  m_children.OnLButtonUp(*this, flags, point);
}

void CSkinDialog::OnLButtonDblClk(UINT flags, CPoint point) {
  m_children.OnLButtonDblClk(*this, flags, point);
}

void CSkinDialog::OnMButtonDown(UINT flags, CPoint point) {
  m_children.OnMButtonDown(*this, flags, point);
}

void CSkinDialog::OnMButtonUp(UINT flags, CPoint point) {
  m_children.OnMButtonUp(*this, flags, point);
}

BOOL CSkinDialog::OnMouseWheel(UINT flags, short delta, CPoint point) {
  return m_children.OnMouseWheel(*this, flags, delta, point);
}

void CSkinDialog::OnContextMenu(CWnd* window, CPoint point) {
  m_children.OnContextMenu(window, point);
}

LRESULT CSkinDialog::OnMouseLeave(WPARAM, LPARAM) { return m_children.OnMouseLeave(*this); }

void CSkinDialog::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
  m_children.OnKeyDown(*this, key, repeatCount, flags);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
