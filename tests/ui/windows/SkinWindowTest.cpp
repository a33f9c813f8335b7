// Skinned windows, frames and dialogs under Wine's null driver: closing, hit codes, the
// placeholder pictures read back pixel by pixel, and input forwarded to windowless children.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/SkinworkTest.h"
#include "ui/controls/SkinButton.h"
#include "ui/windows/SkinDialog.h"
#include "ui/windows/SkinWindow.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Paints its rectangle green and counts the input that reaches it.
class GreenElement : public CWindowlessUI {
 public:
  int presses = 0;
  int leaves = 0;
  void Draw(Gdiplus::Graphics* graphics) override {
    Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF00FF00)};
    graphics->FillRectangle(&brush, ToGdiplusRect(m_rect));
  }
  void OnLButtonDown(UINT, CPoint) override { ++presses; }
  void OnMouseLeave() override { ++leaves; }
};

class ClosableWindow : public CSkinWindow {
 public:
  BOOL allowClose = FALSE;
  BOOL OnClose() override { return allowClose; }
};

// A host dialog that is an element as well, so windowless elements can name it as parent.
class ElementDialog : public CSkinDialog, public CWindowedUI {
 public:
  ElementDialog() : CSkinDialog(0, nullptr) {}
};

RECT At(int width, int height) {
  return RECT{kScreenX, kScreenY, kScreenX + width, kScreenY + height};
}

LRESULT HitAt(HWND window, int clientX, int clientY) {
  POINT p{clientX, clientY};
  ClientToScreen(window, &p);
  return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
}

// An empty in-memory dialog template: popup, no caption, 0 items.
std::vector<WORD> DialogTemplate() {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
  dialog->style = WS_POPUP | WS_VISIBLE;
  dialog->cx = 100;
  dialog->cy = 60;
  return words;
}

class SkinWindowTest : public SkinworkTest {
 protected:
  // A press, a leave during it, the release and a leave after it, in window (a skinned window
  // or dialog, parent as an element): two children, one far from the point, hear them all.
  static void ExpectEveryChildGetsEveryMouseMessage(HWND window, ISkinwork* parent,
                                                    IWindowlessHost* host) {
    GreenElement inside, outside;
    inside.SetParentSkinwork(parent);
    outside.SetParentSkinwork(parent);
    inside.Move(0, 0, 10, 10);
    outside.Move(150, 80, 10, 10);
    PostMouse(window, WM_LBUTTONDOWN, 100, 50, MK_LBUTTON);
    EXPECT_EQ(inside.presses, 1);
    EXPECT_EQ(outside.presses, 1);
    EXPECT_EQ(GetCapture(), window);

    // Wine reports a leave while the press holds the capture: the press goes on.
    Post(window, WM_MOUSELEAVE);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(inside.leaves, 0);
    PostMouse(window, WM_LBUTTONUP, 100, 50);
    EXPECT_EQ(GetCapture(), nullptr);
    Post(window, WM_MOUSELEAVE);
    EXPECT_EQ(inside.leaves, 1);
    EXPECT_EQ(outside.leaves, 1);
    host->RemoveWindowlessChild(&inside);
    host->RemoveWindowlessChild(&outside);
  }
};

TEST_F(SkinWindowTest, CloseIsSwallowedWhileOnCloseRefuses) {
  ClosableWindow window;
  ASSERT_TRUE(window.Create(nullptr, At(100, 50), WS_POPUP | WS_VISIBLE));
  Post(window, WM_CLOSE);
  EXPECT_TRUE(IsWindow(window.m_hWnd));
  window.allowClose = TRUE;
  const HWND handle = window.m_hWnd;
  Post(window, WM_CLOSE);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.GetElementWindow(), nullptr) << "the element face is detached";
}

TEST_F(SkinWindowTest, WindowPaintsItsBackgroundThenItsWindowlessChildren) {
  CSkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, At(100, 50), WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(window.GetStyle() & WS_CAPTION, 0u);
  EXPECT_NE(window.GetExStyle() & WS_EX_CONTROLPARENT, 0u);
  GreenElement element;
  window.GetDockLayout().Dock(&element, enmDockLeft, 20, 0);
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(window));
  EXPECT_EQ(picture.Width(), 100);
  EXPECT_EQ(picture.Rgb(5, 25), kGreen);
  EXPECT_EQ(picture.Rgb(60, 25), kRed);
  window.GetDockLayout().Undock(&element);
}

TEST_F(SkinWindowTest, FramePaintsBlueBandsAroundRedAndNoChildren) {
  CSkinFrameWindow frame;
  frame.SetBorders(20, 4);
  ASSERT_TRUE(frame.Create(nullptr, At(120, 80), WS_POPUP | WS_VISIBLE));
  GreenElement element;
  element.SetParentSkinwork(&frame);
  element.Move(0, 0, 120, 80);
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(frame));
  EXPECT_EQ(picture.Rgb(1, 1), kBlue);     // top-left corner band
  EXPECT_EQ(picture.Rgb(60, 10), kBlue);   // caption
  EXPECT_EQ(picture.Rgb(118, 60), kBlue);  // right border
  EXPECT_EQ(picture.Rgb(60, 77), kBlue);   // bottom border
  EXPECT_EQ(picture.Rgb(60, 50), kRed);    // inside
  EXPECT_EQ(picture.Rgb(4, 24), kRed);     // first pixel inside
  frame.RemoveWindowlessChild(&element);
}

TEST_F(SkinWindowTest, FrameHitCodesFollowTheBandsAndTheMaximisedState) {
  CSkinFrameWindow frame;
  frame.SetBorders(20, 4, 4, 4, 4);
  ASSERT_TRUE(frame.Create(nullptr, At(200, 100), WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(HitAt(frame, 1, 1), HTTOPLEFT);
  EXPECT_EQ(HitAt(frame, 100, 10), HTCAPTION);
  EXPECT_EQ(HitAt(frame, 198, 50), HTRIGHT);
  EXPECT_EQ(HitAt(frame, 100, 50), HTCLIENT);  // default handling
  frame.ShowWindow(SW_MAXIMIZE);
  ASSERT_TRUE(frame.IsZoomed());
  RECT client;
  frame.GetClientRect(&client);
  EXPECT_EQ(HitAt(frame, 1, 1), HTSYSMENU);
  EXPECT_EQ(HitAt(frame, 100, 10), HTCAPTION);
  EXPECT_EQ(HitAt(frame, client.right - 2, 50), HTCLIENT) << "no resize codes when maximised";
}

TEST_F(SkinWindowTest, EveryWindowlessChildGetsEveryMouseMessage) {
  CSkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, At(200, 100), WS_POPUP | WS_VISIBLE));
  ExpectEveryChildGetsEveryMouseMessage(window, static_cast<CWindowedUI*>(&window), &window);

  ElementDialog dialog;
  std::vector<WORD> words = DialogTemplate();
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<DLGTEMPLATE*>(words.data())));
  dialog.MoveWindowSp(CRect(kScreenX, kScreenY, kScreenX + 200, kScreenY + 100));
  ExpectEveryChildGetsEveryMouseMessage(dialog, static_cast<CWindowedUI*>(&dialog), &dialog);
}

TEST_F(SkinWindowTest, DialogHitCodesAndPicture) {
  ElementDialog dialog;
  dialog.SetBorders(20, 4);
  GreenElement element;
  element.SetParentSkinwork(static_cast<CWindowedUI*>(&dialog));  // before the window exists
  std::vector<WORD> words = DialogTemplate();
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<DLGTEMPLATE*>(words.data())));
  dialog.MoveWindowSp(CRect(kScreenX, kScreenY, kScreenX + 160, kScreenY + 90));
  RECT client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 90);

  EXPECT_EQ(HitAt(dialog, 1, 1), HTTOPLEFT);
  EXPECT_EQ(HitAt(dialog, 8, 8), HTSYSMENU);
  EXPECT_EQ(HitAt(dialog, 80, 10), HTCAPTION);
  EXPECT_NE(HitAt(dialog, 80, 50), HTCAPTION);

  // The dialog's window is the child's host: moves repaint, and the picture shows it.
  EXPECT_EQ(element.GetHostWindow(), dialog.m_hWnd);
  TakeUpdate(dialog);
  element.Move(60, 40, 10, 10);
  EXPECT_TRUE(TakeUpdate(dialog));
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(dialog));
  EXPECT_EQ(picture.Rgb(80, 10), kBlue);
  EXPECT_EQ(picture.Rgb(30, 60), kRed);
  EXPECT_EQ(picture.Rgb(65, 45), kGreen);
  dialog.RemoveWindowlessChild(&element);
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
