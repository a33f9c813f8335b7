#include "hostmodules/main/UiDemo.h"

#include <vector>

#include "hostmodules/main/ProgramFolder.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinControls.h"
#include "ui/controls/SkinStatic.h"
#include "ui/controls/SkinTab.h"
#include "ui/layout/SplitterLayout.h"
#include "ui/windows/SkinWindow.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

using namespace Client::UI;

// Place and size of the demo window (screen pixels) and of its parts.
constexpr int kWindowX = 40;
constexpr int kWindowY = 40;
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 340;
constexpr int kCaption = 24;
constexpr int kBorder = 4;
constexpr int kTabHeight = 26;
constexpr int kButtonRowHeight = 30;
constexpr int kTreeWidth = 150;
constexpr int kBarThickness = 6;
constexpr int kSplitterDrag = 40;  // pixels the bar is dragged to the right

// Control ids.
constexpr UINT kTabId = 100;
constexpr UINT kTreeId = 101;
constexpr UINT kListId = 102;
constexpr UINT kPlayId = 103;
constexpr UINT kSoundId = 104;
constexpr UINT kFastId = 105;
constexpr UINT kSlowId = 106;
constexpr UINT kFirstBarId = 200;

// The host's look of its frame: the library's bands and inside, with its windowless children
// (the caption title and the status label) drawn over them.
class CDemoFrame : public CSkinFrameWindow {
 public:
  void Draw(Gdiplus::Graphics* graphics) override {
    CSkinFrameWindow::Draw(graphics);
    DrawChildWindowlessSkinworks(graphics);
  }
};

class CPlayClicks : public ISkinButtonEvent {
 public:
  CSkinStatic* status = nullptr;
  int clicks = 0;
  void OnClick(CSkinButton*) override {
    ++clicks;
    status->SetText(L"Play clicked: looking for a table");
  }
};

class CSpeedChoice : public ISkinRadioButtonGroupEvent {
 public:
  int selected = -1;
  void OnRadioButtonSelected(int index) override { selected = index; }
};

void Dispatch() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PostMouse(HWND window, UINT message, POINT client, WPARAM keys) {
  PostMessageW(window, message, keys, MAKELPARAM(client.x, client.y));
  Dispatch();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  UINT count = 0;
  UINT bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<uint8_t> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  Gdiplus::Bitmap image(bitmap, nullptr);
  for (UINT i = 0; i < count; ++i) {
    if (lstrcmpiW(encoders[i].MimeType, L"image/png") == 0) {
      return image.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
  }
  return false;
}

}  // namespace

bool CUiDemo::Run() {
  // The host starts GDI+ before it makes a skinned window and stops it after the last is gone.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    Say(L"GDI+ did not start");
    return false;
  }
  const bool shown = RunWindow();
  Gdiplus::GdiplusShutdown(token);
  return shown;
}

bool CUiDemo::RunWindow() {
  CDemoFrame frame;
  frame.SetBorders(kCaption, kBorder);
  if (!frame.Create(nullptr,
                    RECT{kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight},
                    WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN)) {
    Say(L"the skinned window was not created");
    return false;
  }
  CSkinStatic title;
  title.SetParentSkinwork(static_cast<CWindowedUI*>(&frame));
  title.SetColor(Gdiplus::Color(0xFFFFFFFF));
  title.SetText(L"Ombra: skinned window demo");
  title.Move(kBorder + 4, kBorder, kWindowWidth / 2, kCaption);

  // Tabs on top.
  CSkinTab tabs;
  tabs.Create(&frame, RECT{0, 0, 10, 10}, kTabId);
  tabs.SetLeftMargin(4);
  tabs.SetItemOverlay(4);
  tabs.InsertItem(L"Lobby", false, true);
  const long roomTab = tabs.InsertItem(L"Room 1", false, false);
  tabs.InsertItem(L"Room 2", false, false);

  // A tree and a list, split by a draggable bar.
  CSkinTree tree;
  tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
              RECT{0, 0, 10, 10}, &frame, kTreeId);
  CTreeCursor hall = tree.InsertItem(L"Casual games");
  hall.AddTail(L"Card room");
  hall.AddTail(L"Board room");
  hall.Expand();
  CSkinList list;
  list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{0, 0, 10, 10}, &frame, kListId);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 120;
  column.pszText = const_cast<wchar_t*>(L"Table");
  list.InsertColumn(0, &column);
  column.pszText = const_cast<wchar_t*>(L"Players");
  list.InsertColumn(1, &column);
  for (const wchar_t* table : {L"Table 1", L"Table 2", L"Table 3"}) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = list.GetItemCount();
    item.pszText = const_cast<wchar_t*>(table);
    list.InsertItem(&item);
  }
  CSplitterLayout split(enmSplitterSideBySide);
  split.Initialize(&frame, kFirstBarId, kBarThickness);
  tagSplitterLayoutViewPart parts[2] = {
      {static_cast<CWindowedUI*>(&tree), kTreeWidth, 0, 0, 0, 0, 0},
      {static_cast<CWindowedUI*>(&list), 0, 0, 0, 0, 0, 0}};
  split.SetViewParts(parts, 2, 1);

  // A row of buttons and a status label.
  CSkinButton play(true);
  play.Create(L"Play", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kPlayId);
  CSkinCheckBox sound;
  sound.Create(L"Sound", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kSoundId);
  CSkinRadioButton fast;
  CSkinRadioButton slow;
  fast.Create(L"Fast", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kFastId);
  slow.Create(L"Slow", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kSlowId);
  CSkinRadioButtonGroup speed;
  CSpeedChoice choice;
  speed.AddRadioButton(&fast);
  speed.AddRadioButton(&slow);
  speed.SetEventHandler(&choice);
  speed.SetSelectedIndex(0);
  CSkinStatic status;
  status.SetColor(Gdiplus::Color(0xFFFFFFFF));
  status.SetText(L"Welcome to Ombra");
  CPlayClicks clicks;
  clicks.status = &status;
  play.SetEventHandler(&clicks);
  CDockLayout row;
  row.Dock(static_cast<CWindowedUI*>(&play), enmDockLeft, 80, 0, false, 2, 3, 2, 3);
  row.Dock(static_cast<CWindowedUI*>(&sound), enmDockLeft, 80, 0, false, 4, 3, 0, 3);
  row.Dock(static_cast<CWindowedUI*>(&fast), enmDockLeft, 70, 0, false, 0, 3, 0, 3);
  row.Dock(static_cast<CWindowedUI*>(&slow), enmDockLeft, 70, 0, false, 0, 3, 0, 3);
  row.Dock(&status, enmDockFill, 0, 0, false, 8, 6, 0, 0);

  CDockLayout& layout = frame.GetDockLayout();
  layout.Dock(static_cast<CWindowedUI*>(&tabs), enmDockTop, 0, kTabHeight, false);
  layout.Dock(&row, enmDockBottom, 0, kButtonRowHeight, false);
  layout.Dock(&split, enmDockFill, 0, 0, true, 0, 2, 0, 2);
  frame.UpdateWindow();
  Say(L"skinned frame with tabs, a split tree and list, buttons and a status label");

  // A few input events, as the user would give them.
  PostMouse(tabs, WM_LBUTTONDOWN, Centre(tabs.GetItemRect(roomTab)), MK_LBUTTON);
  PostMouse(tabs, WM_LBUTTONUP, Centre(tabs.GetItemRect(roomTab)), 0);
  const RECT before = tree.GetRectangle();
  HWND bar = split.GetSplitter(0)->m_hWnd;
  POINT grab{kBarThickness / 2, 40};
  ClientToScreen(bar, &grab);
  // A screen point in the bar's client coordinates of the moment: the bar moves while dragged.
  auto onBar = [&](int dx) {
    POINT p{grab.x + dx, grab.y};
    ScreenToClient(bar, &p);
    return p;
  };
  PostMouse(bar, WM_LBUTTONDOWN, onBar(0), MK_LBUTTON);
  PostMouse(bar, WM_MOUSEMOVE, onBar(kSplitterDrag), MK_LBUTTON);
  PostMouse(bar, WM_LBUTTONUP, onBar(kSplitterDrag), 0);
  const RECT after = tree.GetRectangle();
  SendMessageW(play, BM_CLICK, 0, 0);
  SendMessageW(sound, BM_CLICK, 0, 0);
  SendMessageW(slow, BM_CLICK, 0, 0);
  Dispatch();
  frame.UpdateWindow();

  const bool tabDone = tabs.GetActiveId() == roomTab;
  const int widened = (after.right - after.left) - (before.right - before.left);
  const bool dragDone = widened == kSplitterDrag;
  const bool buttonsDone = clicks.clicks == 1 &&
                           sound.GetCheckState() == CSkinCheckBox::enmChecked &&
                           choice.selected == 1;
  Say(std::wstring(L"tab \"Room 1\" ") + (tabDone ? L"activated" : L"NOT activated") +
      L"; splitter dragged, tree " + std::to_wstring(before.right - before.left) + L" -> " +
      std::to_wstring(after.right - after.left) + L" px wide");
  Say(L"Play clicked " + std::to_wstring(clicks.clicks) + L" time(s); Sound " +
      (sound.GetCheckState() == CSkinCheckBox::enmChecked ? L"checked" : L"unchecked") +
      L"; speed choice " + std::to_wstring(choice.selected));

  CWindowPicture picture;
  const std::wstring path = ProgramPath(kUiDemoPng);
  const bool saved = picture.Print(frame) && SavePng(picture.Bitmap(), path);
  Say(saved ? L"window printed into " + path : L"the window picture was not saved");

  // Layouts and handlers go before the controls they name.
  layout.Undock(&split, false);
  layout.Undock(&row, false);
  frame.RemoveWindowlessChild(&title);
  split.Destroy();
  speed.Clear();
  frame.DestroyWindow();
  return tabDone && dragDone && buttonsDone && saved;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
