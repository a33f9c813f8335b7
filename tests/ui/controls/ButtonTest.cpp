// Skinned buttons under Wine's null driver: their state machine driven by posted input, the
// owner-drawn type, clicks reflected from a host-built parent, radio groups, and a few pixels of
// the default looks read back from the painted buttons.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/SkinworkTest.h"
#include "ui/controls/SkinButton.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {
namespace {

constexpr UINT kButtonId = 42;
constexpr DWORD kWaitMs = 5000;
const RECT kButtonPlace{10, 10, 110, 40};

class ClickRecorder : public ISkinButtonEvent {
 public:
  std::vector<CSkinButton*> clicks;
  void OnClick(CSkinButton* button) override { clicks.push_back(button); }
};

class SelectionRecorder : public ISkinRadioButtonGroupEvent {
 public:
  std::vector<int> selections;
  void OnRadioButtonSelected(int index) override { selections.push_back(index); }
};

class ButtonTest : public SkinworkTest {
 protected:
  void SetUp() override {
    SkinworkTest::SetUp();
    // The real cursor starts away from the host. Wine reports the real cursor to the window
    // under it (a move, then a hover), so a cursor that an earlier test left over a button
    // would tell this test's button of a hover that its own messages never said. A test that
    // wants the cursor over a button puts it there (CursorTo).
    SetCursorPos(kScreenX / 2, kScreenY / 2);
    ASSERT_TRUE(host.Make());
  }
  void TearDown() override {
    host.DestroyWindow();
    SkinworkTest::TearDown();
  }
  // What the parent would get from the button's own click.
  void Click(CSkinButton& button) {
    SendMessageW(host, WM_COMMAND, MAKEWPARAM(button.GetDlgCtrlID(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.m_hWnd));
  }
  static void CursorTo(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
  }
  HostWindow host;
};

TEST_F(ButtonTest, OwnerDrawReplacesTheButtonType) {
  const DWORD types[] = {BS_PUSHBUTTON, BS_CHECKBOX,   BS_AUTOCHECKBOX, BS_RADIOBUTTON,
                         BS_3STATE,     BS_AUTO3STATE, BS_GROUPBOX,     BS_AUTORADIOBUTTON};
  for (DWORD type : types) {
    CSkinRadioButton button;
    ASSERT_TRUE(button.Create(L"r", WS_VISIBLE | type, kButtonPlace, &host, kButtonId));
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << "type " << type;
    EXPECT_NE(button.GetStyle() & WS_CLIPSIBLINGS, 0u);
  }
  CSkinButton plain;
  ASSERT_TRUE(plain.Create(L"p", WS_VISIBLE | BS_PUSHBUTTON, kButtonPlace, &host, kButtonId));
  EXPECT_EQ(plain.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON))
      << "not owner-drawn: kept";
}

TEST_F(ButtonTest, StateFollowsHoverPressAndRelease) {
  CSkinButton button(true);
  ASSERT_TRUE(button.Create(L"ok", WS_VISIBLE, kButtonPlace, &host, kButtonId));
  CursorTo(button, 50, 15);
  PostMouse(button, WM_MOUSEMOVE, 50, 15);
  // The hover report is Wine's own, from the tracking the move armed.
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return button.GetButtonState() == CSkinButton::enmHover; }, kWaitMs));
  PostMouse(button, WM_LBUTTONDOWN, 50, 15, MK_LBUTTON);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmPressed);
  PostMouse(button, WM_LBUTTONUP, 50, 15);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmHover);
  PostMouse(button, WM_LBUTTONDOWN, 50, 15, MK_LBUTTON);
  PostMouse(button, WM_LBUTTONUP, 200, 15);  // released outside
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmNormal);
}

TEST_F(ButtonTest, MouseLeaveDuringAPressKeepsItPressed) {
  CSkinButton button(true);
  ASSERT_TRUE(button.Create(L"ok", WS_VISIBLE, kButtonPlace, &host, kButtonId));
  PostMouse(button, WM_LBUTTONDOWN, 50, 15, MK_LBUTTON);
  ASSERT_EQ(GetCapture(), button.m_hWnd);
  Post(button, WM_MOUSELEAVE);  // Wine sends one while the button holds the capture
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmPressed);
  PostMouse(button, WM_LBUTTONUP, 50, 15);
  // Whatever Wine reports of the real cursor is due by the leave, as on a slow machine, and
  // dispatched after it: only the test's own messages may say where the mouse is.
  Sleep(50);
  Post(button, WM_MOUSELEAVE);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmNormal);
}

TEST_F(ButtonTest, DisabledButtonIgnoresInputUntilEnabled) {
  CSkinButton button(true);
  ASSERT_TRUE(button.Create(L"ok", WS_VISIBLE, kButtonPlace, &host, kButtonId));
  button.EnableWindow(FALSE);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmDisabled);
  Post(button, WM_MOUSEHOVER);
  PostMouse(button, WM_LBUTTONDOWN, 50, 15, MK_LBUTTON);
  Post(button, WM_MOUSELEAVE);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmDisabled);
  button.EnableWindow(TRUE);
  EXPECT_EQ(button.GetButtonState(), CSkinButton::enmNormal);
}

TEST_F(ButtonTest, ClickIsReflectedFromTheHostsParentWindow) {
  CSkinButton button(true);
  ASSERT_TRUE(button.Create(L"ok", WS_VISIBLE, kButtonPlace, &host, kButtonId));
  ClickRecorder recorder;
  button.SetEventHandler(&recorder);
  SendMessageW(button, BM_CLICK, 0, 0);  // the button tells its parent, which reflects
  Drain();
  ASSERT_EQ(recorder.clicks.size(), 1u);
  EXPECT_EQ(recorder.clicks[0], &button);
  EXPECT_TRUE(host.commands.empty()) << "taken by the button";
}

TEST_F(ButtonTest, CheckBoxTogglesAndTheThirdStateChecks) {
  CSkinCheckBox box;
  ASSERT_TRUE(box.Create(L"c", WS_VISIBLE | BS_AUTO3STATE, kButtonPlace, &host, kButtonId));
  ClickRecorder recorder;
  box.SetEventHandler(&recorder);
  Click(box);
  EXPECT_EQ(box.GetCheckState(), CSkinCheckBox::enmChecked);
  Click(box);
  EXPECT_EQ(box.GetCheckState(), CSkinCheckBox::enmUnchecked);
  box.SetCheckState(CSkinCheckBox::enmThirdState);
  Click(box);
  EXPECT_EQ(box.GetCheckState(), CSkinCheckBox::enmChecked);
  EXPECT_EQ(recorder.clicks.size(), 3u);
}

TEST_F(ButtonTest, RadioGroupSelectsOneAndReportsItsIndex) {
  CSkinRadioButton radios[3];
  CSkinRadioButton stranger;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(radios[i].Create(L"r", WS_VISIBLE, RECT{10, 10 + 30 * i, 110, 35 + 30 * i}, &host,
                                 kButtonId + i));
  }
  ASSERT_TRUE(stranger.Create(L"s", WS_VISIBLE, RECT{150, 10, 250, 35}, &host, kButtonId + 9));
  SelectionRecorder recorder;
  {
    CSkinRadioButtonGroup group;
    group.SetEventHandler(&recorder);
    for (auto& radio : radios) group.AddRadioButton(&radio);
    group.AddRadioButton(nullptr);

    Click(radios[1]);
    EXPECT_EQ(group.GetSelectedIndex(), 1);
    Click(radios[2]);
    EXPECT_EQ(group.GetSelectedIndex(), 2);
    EXPECT_EQ(radios[1].GetRadioState(), CSkinRadioButton::enmUnselected);

    group.OnClick(&stranger);  // not a member: every member unselected, -1
    EXPECT_EQ(group.GetSelectedIndex(), -1);
    group.SetSelectedIndex(0);
    EXPECT_EQ(group.GetSelectedIndex(), 0);
    group.SetSelectedIndex(-1);
    EXPECT_EQ(group.GetSelectedIndex(), -1);
    EXPECT_EQ(recorder.selections, (std::vector<int>{1, 2, -1}));
  }
  // The group is gone: its members no longer call it.
  for (auto& radio : radios) EXPECT_EQ(radio.GetEventHandler(), nullptr);
  Click(radios[0]);
  EXPECT_EQ(radios[0].GetRadioState(), CSkinRadioButton::enmSelected);
  EXPECT_EQ(recorder.selections.size(), 3u);
}

TEST_F(ButtonTest, DefaultLooksShowTheStateColours) {
  CSkinButton button(true);
  ASSERT_TRUE(button.Create(L"", WS_VISIBLE, kButtonPlace, &host, kButtonId));
  CWindowPicture picture;
  ASSERT_TRUE(picture.Print(button));
  EXPECT_EQ(picture.Rgb(1, 1), 0x0000FFu);
  PostMouse(button, WM_LBUTTONDOWN, 50, 15, MK_LBUTTON);
  ASSERT_TRUE(picture.Print(button));
  EXPECT_EQ(picture.Rgb(1, 1), 0x00008Bu);
  PostMouse(button, WM_LBUTTONUP, 50, 15);
  Post(button, WM_MOUSEHOVER);
  ASSERT_TRUE(picture.Print(button));
  EXPECT_EQ(picture.Rgb(98, 28), 0xADD8E6u);

  // Check mark: a box at the left, vertically centred (30 px high: top 8), yellow ink.
  CSkinCheckBox box;
  ASSERT_TRUE(box.Create(L"", WS_VISIBLE, kButtonPlace, &host, kButtonId + 1));
  ASSERT_TRUE(picture.Print(box));
  EXPECT_EQ(picture.Rgb(6, 8), 0x0000FFu);   // outline
  EXPECT_EQ(picture.Rgb(6, 14), 0x0000FFu);  // normal fill
  box.SetCheckState(CSkinCheckBox::enmChecked);
  ASSERT_TRUE(picture.Print(box));
  EXPECT_EQ(picture.Rgb(8, 8 + 6), 0xFFFF00u);  // on the long stroke

  CSkinRadioButton radio;
  ASSERT_TRUE(radio.Create(L"", WS_VISIBLE, kButtonPlace, &host, kButtonId + 2));
  radio.SetRadioState(CSkinRadioButton::enmSelected);
  ASSERT_TRUE(picture.Print(radio));
  EXPECT_EQ(picture.Rgb(6, 14), 0xFFFF00u);  // the dot
  EXPECT_EQ(picture.Rgb(1, 14), 0x0000FFu);  // the ring
}

}  // namespace
}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra
