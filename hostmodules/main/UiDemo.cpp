/*
 * Builds a skinned lobby-like window from Skinwork controls, drives it with input as a user would,
 * checks that the input took effect, prints the window into a PNG and takes it down again. Run
 * wraps RunWindow between GDI+ startup and shutdown. RunWindow loads a CDemoSkin, which every
 * drawing class below holds by reference; each class falls back to the library's own look when the
 * skin did not load. It then makes the frame, the tabs, the tree and list under a splitter, and
 * the bottom row, and docks them. Next it posts mouse messages and sends BM_CLICKs, draining the
 * queue with Dispatch so that each message is handled before the results are read. Teardown
 * undocks the layouts and destroys the splitter before the frame window goes.
 */
#include "hostmodules/main/UiDemo.h"

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <memory>
#include <vector>

#include "hostmodules/main/DemoPicture.h"
#include "hostmodules/main/ProgramFolder.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinControls.h"
#include "ui/controls/SkinStatic.h"
#include "ui/controls/SkinTab.h"
#include "ui/images/ImageManager.h"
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
// With kWindowX and kWindowY the frame's screen rectangle is {40, 40, 560, 380}.
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 340;
// Used both for the frame's borders and as the kept margins of the window image, so the top kept
// margin is kBorder + kCaption = 28 pixels.
constexpr int kCaption = 24;
constexpr int kBorder = 4;
constexpr int kTabHeight = 26;
// Height of the bottom bar and its docked row: the bar's top sits at the client bottom minus
// kBorder minus 30.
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
// The splitter layout numbers its bar windows from this id.
constexpr UINT kFirstBarId = 200;

// The lobby skin: an image bundle drawn at build time (tools/demo/ui_skin.py) beside the modules.
constexpr wchar_t kSkinXml[] = L"ui-demo-skin.xml";
// The close image starts at client.right - 4 - 4 - 18, and the minimise image 4 + 18 pixels
// further left.
constexpr int kCaptionButton = 18;  // width of the caption's close and minimise images
constexpr int kMarkSize = 13;       // check box and radio images
// The button's text starts at x = 17, which is 4 pixels right of the 13-pixel mark.
constexpr int kMarkTextLeft = 17;
// Text colours (ARGB).
constexpr Gdiplus::ARGB kInk = 0xFF1F3A57;
constexpr Gdiplus::ARGB kPaleInk = 0xFF3E5C7C;
constexpr Gdiplus::ARGB kLight = 0xFFFFFFFF;

// Kept margins of a stretched image (pixels): its corners and edges keep their size.
struct Margins {
  int left, top, right, bottom;
};

// The images of the skin through Skinwork's image manager, which owns them from Load until
// this object goes (before GDI+ stops). A missing image draws nothing.
class CDemoSkin {
 public:
  CDemoSkin() = default;
  CDemoSkin(const CDemoSkin&) = delete;
  CDemoSkin& operator=(const CDemoSkin&) = delete;
  // The images belong to the manager's single instance, so destroying it here drops them. The skin
  // is a local of RunWindow, so this runs before Run calls GdiplusShutdown.
  ~CDemoSkin() { CImageManager::DestroyInstance(); }

  bool Load() {
    CImageManager::GetInstance()->AddImageBundles(ProgramPath(kSkinXml).c_str());
    // Only the "frame" bundle is checked, so a skin counted as loaded can still lack another
    // image; that image then draws nothing.
    m_loaded = CImageManager::GetInstance()->GetImageBundle(L"frame") != nullptr;
    return m_loaded;
  }
  bool IsLoaded() const { return m_loaded; }

  // The image stretched into dest as a grid of nine parts: margins at their own size.
  void Draw(Gdiplus::Graphics* graphics, const wchar_t* bundle, const wchar_t* name,
            const Gdiplus::Rect& dest, Margins kept = {0, 0, 0, 0}) const {
    // The manager gives the picture and the sub-rectangle (x, y, cx, cy) that the named image
    // takes inside it, so the grid below counts from x and y.
    int x = 0, y = 0, cx = 0, cy = 0;
    Gdiplus::Image* picture =
        CImageManager::GetInstance()->GetImage(bundle, name, &x, &y, &cx, &cy);
    if (picture == nullptr || graphics == nullptr) return;
    // Saving and restoring the state keeps the caller's interpolation and pixel offset modes after
    // the draw.
    const Gdiplus::GraphicsState state = graphics->Save();
    // Whole pixels: stretched edges stay sharp and take nothing from their neighbours.
    graphics->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Example: a 100-pixel-wide image with kept left and right of 6 splits into source columns
    // 0-6, 6-94 and 94-100. Drawn into a 300-wide dest at X 0, these become 0-6, 6-294 and
    // 294-300, so only the middle 88 pixels are stretched, to 288.
    const int sourceX[] = {x, x + kept.left, x + cx - kept.right, x + cx};
    const int sourceY[] = {y, y + kept.top, y + cy - kept.bottom, y + cy};
    const int destX[] = {dest.X, dest.X + kept.left, dest.GetRight() - kept.right, dest.GetRight()};
    const int destY[] = {dest.Y, dest.Y + kept.top, dest.GetBottom() - kept.bottom,
                         dest.GetBottom()};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        const Gdiplus::Rect part(destX[column], destY[row], destX[column + 1] - destX[column],
                                 destY[row + 1] - destY[row]);
        const int width = sourceX[column + 1] - sourceX[column];
        const int height = sourceY[row + 1] - sourceY[row];
        // With the default zero margins the edge parts have no size and are skipped, so the whole
        // image is stretched into the middle part alone.
        if (part.Width <= 0 || part.Height <= 0 || width <= 0 || height <= 0) continue;
        graphics->DrawImage(picture, part, sourceX[column], sourceY[row], width, height,
                            Gdiplus::UnitPixel);
      }
    }
    graphics->Restore(state);
  }

  // The bottom bar of the frame behind a control that stands on it, so the control looks cut
  // out of the bar.
  void DrawBarBehind(Gdiplus::Graphics* graphics, HWND control) const {
    HWND frame = GetParent(control);
    RECT place;
    RECT client;
    GetWindowRect(control, &place);
    // The two POINTs of the RECT are its corners, turned from screen into the frame's client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, frame, reinterpret_cast<POINT*>(&place), 2);
    GetClientRect(frame, &client);
    const int barTop = client.bottom - kBorder - kButtonRowHeight;
    // The bar is drawn at the control's negative offset, so in the control's own coordinates it
    // lines up with the frame's bar. Example: a control at (10, 300) in the frame draws the bar
    // from x = -10 and y = barTop - 300.
    Draw(graphics, L"frame", L"bar",
         Gdiplus::Rect(-place.left, barTop - place.top, client.right, kButtonRowHeight));
  }

 private:
  bool m_loaded = false;
};

// Text in the first family that GDI+ can make; nothing without one.
void DrawLabel(Gdiplus::Graphics* graphics, const std::wstring& text, const RECT& area,
               Gdiplus::ARGB color, int style) {
  const std::unique_ptr<Gdiplus::Font> font = MakeDemoFont(style);
  if (!font) return;
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  Gdiplus::SolidBrush ink{Gdiplus::Color(color)};
  graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  graphics->DrawString(
      text.c_str(), -1, font.get(),
      Gdiplus::RectF(static_cast<Gdiplus::REAL>(area.left), static_cast<Gdiplus::REAL>(area.top),
                     static_cast<Gdiplus::REAL>(area.right - area.left),
                     static_cast<Gdiplus::REAL>(area.bottom - area.top)),
      &format, &ink);
}

Gdiplus::Rect AsRect(const RECT& r) {
  return Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The host's look of its frame: the skin's window with caption, emblem, caption buttons and
// bottom bar, and its windowless children (the title and the status label) over them; the
// library's placeholder look without the skin.
class CDemoFrame : public CSkinFrameWindow {
 public:
  explicit CDemoFrame(const CDemoSkin& skin) : m_skin(skin) {}
  // In both branches the windowless children are drawn last, so the title and the status label lie
  // over the skin or the placeholder look.
  void Draw(Gdiplus::Graphics* graphics) override {
    if (!m_skin.IsLoaded()) {
      CSkinFrameWindow::Draw(graphics);
    } else {
      RECT client;
      GetClientRect(&client);
      // The kept margins hold the borders and the 24-pixel caption at their own size while the
      // window body stretches.
      m_skin.Draw(graphics, L"frame", L"window", AsRect(client),
                  Margins{kBorder, kBorder + kCaption, kBorder, kBorder});
      m_skin.Draw(graphics, L"frame", L"logo", Gdiplus::Rect(kBorder + 4, kBorder + 3, 18, 18));
      const int buttonsTop = kBorder + 4;
      const int closeLeft = client.right - kBorder - 4 - kCaptionButton;
      m_skin.Draw(graphics, L"frame", L"close",
                  Gdiplus::Rect(closeLeft, buttonsTop, kCaptionButton, 16));
      m_skin.Draw(graphics, L"frame", L"minimise",
                  Gdiplus::Rect(closeLeft - 4 - kCaptionButton, buttonsTop, kCaptionButton, 16));
      m_skin.Draw(graphics, L"frame", L"bar",
                  Gdiplus::Rect(kBorder, client.bottom - kBorder - kButtonRowHeight,
                                client.right - 2 * kBorder, kButtonRowHeight));
    }
    DrawChildWindowlessSkinworks(graphics);
  }

 private:
  const CDemoSkin& m_skin;
};

// Tabs as lobby tabs: the skin's strip, the inactive tabs, then the active one over the strip's
// rule; the library's look without the skin.
class CDemoTabs : public CSkinTab {
 public:
  explicit CDemoTabs(const CDemoSkin& skin) : m_skin(skin) {}
  // A request to paint into a given device context (WM_PRINTCLIENT) gets the skinned tabs too, and
  // not the library's look.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (m_skin.IsLoaded() && message == WM_PRINTCLIENT) {
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    }
    return CSkinTab::WindowProc(message, wParam, lParam);
  }

 protected:
  void OnPaint() override {
    if (!m_skin.IsLoaded()) {
      CSkinTab::OnPaint();
      return;
    }
    CPaintDC dc(this);
    Paint(dc.m_hDC);
  }

 private:
  void Paint(HDC dc) {
    Gdiplus::Graphics graphics(dc);
    RECT client;
    GetClientRect(&client);
    m_skin.Draw(&graphics, L"tab", L"strip", AsRect(client), Margins{0, 0, 0, 1});
    // The inactive tabs are drawn first and the active one last, so the active tab overlaps its
    // neighbours.
    for (const bool active : {false, true}) {
      for (const auto& tab : m_tabs) {
        if (tab->IsActive() != active) continue;
        RECT place = tab->GetRectangle();
        // Each tab keeps its height but sits on the strip's bottom edge. Inactive tabs stop one
        // pixel short, which leaves visible the strip's 1-pixel rule that was kept as its bottom
        // margin; the active tab covers that rule.
        place.top = client.bottom - (place.bottom - place.top);
        place.bottom = client.bottom - (active ? 0 : 1);
        m_skin.Draw(&graphics, L"tab",
                    active           ? L"active"
                    : tab->IsHover() ? L"hover"
                                     : L"normal",
                    AsRect(place), Margins{6, 6, 6, 2});
        DrawLabel(&graphics, tab->GetText(), place, active ? kInk : kPaleInk,
                  active ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
      }
    }
  }

  const CDemoSkin& m_skin;
};

// The Play button: the skin's button of each state, cut out of the bottom bar.
class CDemoButton : public CSkinButton {
 public:
  explicit CDemoButton(const CDemoSkin& skin) : CSkinButton(true), m_skin(skin) {
    m_textColor = kLight;
    m_fontStyle = Gdiplus::FontStyleBold;
  }
  void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect rect,
                 int itemState) override {
    if (!m_skin.IsLoaded()) return CSkinButton::DrawState(graphics, state, rect, itemState);
    // The image names are picked by enmButtonState as an index, so the state passed must be one of
    // these four positions.
    static const wchar_t* const kStates[] = {L"normal", L"hover", L"pressed", L"disabled"};
    CRect client;
    GetClientRect(&client);
    // The bar goes down first, then the button image with 6-pixel kept corners, then the text on
    // top.
    m_skin.DrawBarBehind(graphics, m_hWnd);
    m_skin.Draw(graphics, L"button", kStates[state], AsRect(client), Margins{6, 6, 6, 6});
    DrawTextW(graphics, client);
  }

 private:
  const CDemoSkin& m_skin;
};

// A check box or radio button on the bottom bar: the skin's mark, the text in the lobby's ink.
template <typename TButton>
class TDemoMarkButton : public TButton {
 public:
  explicit TDemoMarkButton(const CDemoSkin& skin) : m_skin(skin) { this->m_textColor = kInk; }

 protected:
  void DrawMarked(Gdiplus::Graphics* graphics, CSkinButton::enmButtonState state,
                  const wchar_t* mark) {
    if (!m_skin.IsLoaded()) {
      // The library's own mark of the same kind and state.
      TButton::DrawState(graphics, state, CRect(), 0);
      return;
    }
    CRect client;
    this->GetClientRect(&client);
    m_skin.DrawBarBehind(graphics, this->m_hWnd);
    m_skin.Draw(graphics, L"mark", mark,
                Gdiplus::Rect(0, (client.Height() - kMarkSize) / 2, kMarkSize, kMarkSize));
    this->DrawTextW(graphics, CRect(kMarkTextLeft, 0, client.right, client.bottom));
  }

  const CDemoSkin& m_skin;
};

class CDemoCheckBox : public TDemoMarkButton<CSkinCheckBox> {
 public:
  using TDemoMarkButton::TDemoMarkButton;
  void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect, int) override {
    // Only the unchecked state draws "check"; any other check state draws "checked".
    DrawMarked(graphics, state, GetCheckState() == enmUnchecked ? L"check" : L"checked");
  }
};

class CDemoRadioButton : public TDemoMarkButton<CSkinRadioButton> {
 public:
  using TDemoMarkButton::TDemoMarkButton;
  void DrawState(Gdiplus::Graphics* graphics, enmButtonState state, CRect, int) override {
    // Only the selected state draws "selected"; any other radio state draws "radio".
    DrawMarked(graphics, state, GetRadioState() == enmSelected ? L"selected" : L"radio");
  }
};

// The splitter's bar in the skin: the layout makes the bar window, so the host paints it by
// subclassing that window (comctl32), as a host does with windows it did not make.
constexpr UINT_PTR kSplitterSubclassId = 1;

// The bar image fills the whole bar, and a 24-pixel grip is centred on it vertically.
void PaintSplitter(HWND bar, HDC dc, const CDemoSkin& skin) {
  Gdiplus::Graphics graphics(dc);
  RECT client;
  GetClientRect(bar, &client);
  skin.Draw(&graphics, L"splitter", L"bar", AsRect(client));
  constexpr int kGripHeight = 24;
  skin.Draw(&graphics, L"splitter", L"grip",
            Gdiplus::Rect(0, (client.bottom - kGripHeight) / 2, client.right, kGripHeight));
}

LRESULT CALLBACK SkinnedSplitterProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
  // data is the CDemoSkin pointer given to SetWindowSubclass, so the skin must outlive the bar
  // window; RunWindow destroys the splitter before its skin local goes.
  const CDemoSkin& skin = *reinterpret_cast<const CDemoSkin*>(data);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(bar, &paint);
      PaintSplitter(bar, dc, skin);
      EndPaint(bar, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintSplitter(bar, reinterpret_cast<HDC>(wParam), skin);
      return 0;
    // The subclass is removed as the bar is destroyed, then the message still goes on to the
    // default procedure.
    case WM_NCDESTROY:
      RemoveWindowSubclass(bar, &SkinnedSplitterProc, kSplitterSubclassId);
      break;
  }
  return DefSubclassProc(bar, message, wParam, lParam);
}

class CPlayClicks : public ISkinButtonEvent {
 public:
  // Must be set before the first click, since OnClick uses it without a check.
  CSkinStatic* status = nullptr;
  int clicks = 0;
  void OnClick(CSkinButton*) override {
    ++clicks;
    status->SetText(L"Play clicked: looking for a table");
  }
};

class CSpeedChoice : public ISkinRadioButtonGroupEvent {
 public:
  // Stays -1 until the group reports a selection; it then holds the button's index in the order
  // the buttons were added.
  int selected = -1;
  void OnRadioButtonSelected(int index) override { selected = index; }
};

// Handles only what is already queued and does not wait, so the posted input is processed before
// the next step reads its results.
void Dispatch() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PostMouse(HWND window, UINT message, POINT client, WPARAM keys) {
  // The point is packed into the LPARAM in the target window's client coordinates, then handled at
  // once through Dispatch.
  PostMessageW(window, message, keys, MAKELPARAM(client.x, client.y));
  Dispatch();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

bool CUiDemo::Run() {
  // The host starts GDI+ before it makes a skinned window and stops it after the last is gone.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // If GDI+ does not start, no window is made and the run fails.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    Say(L"GDI+ did not start");
    return false;
  }
  const bool shown = RunWindow();
  Gdiplus::GdiplusShutdown(token);
  return shown;
}

bool CUiDemo::RunWindow() {
  CDemoSkin skin;
  // A missing skin is reported but is not fatal: the controls keep the placeholder look, and the
  // demo runs on.
  if (!skin.Load()) {
    Say(std::wstring(L"the skin ") + kSkinXml +
        L" did not load; the window keeps the placeholder "
        L"look");
  }
  CDemoFrame frame(skin);
  frame.SetBorders(kCaption, kBorder);
  if (!frame.Create(nullptr,
                    RECT{kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight},
                    WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN)) {
    Say(WithLastError(L"the skinned window was not created"));
    return false;
  }
  CSkinStatic title;
  title.SetParentSkinwork(static_cast<CWindowedUI*>(&frame));
  title.SetColor(Gdiplus::Color(kLight));
  title.SetFont(nullptr, Gdiplus::FontStyleBold, 13.0f);
  title.SetText(L"Ombra game hall");
  // The title is a windowless child placed at x = 32, just right of the logo, which spans x = 8 to
  // 26.
  title.Move(kBorder + 28, kBorder + 3, kWindowWidth / 2, kCaption);

  // Tabs on top.
  CDemoTabs tabs(skin);
  // Controls are created at a 10x10 placeholder size; the dock layouts give them their real places
  // later.
  tabs.Create(&frame, RECT{0, 0, 10, 10}, kTabId);
  tabs.SetLeftMargin(4);
  tabs.SetItemOverlay(4);
  tabs.InsertItem(L"Lobby", false, true);
  // The index of "Room 1" is kept for the click on it and for the check that it became active.
  const long roomTab = tabs.InsertItem(L"Room 1", false, false);
  tabs.InsertItem(L"Room 2", false, false);

  // A tree and a list, split by a draggable bar.
  CSkinTree tree;
  tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
              RECT{0, 0, 10, 10}, &frame, kTreeId);
  CTreeCursor hall = tree.InsertItem(L"Casual games");
  hall.AddTail(L"Card room (128)");
  hall.AddTail(L"Board room (64)");
  hall.AddTail(L"Mahjong hall (212)");
  hall.Expand();
  CTreeCursor word = tree.InsertItem(L"Word games");
  word.AddTail(L"Crossword room (37)");
  CSkinList list;
  list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{0, 0, 10, 10}, &frame, kListId);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  const struct {
    const wchar_t* name;
    int width;
  } columns[] = {{L"Table", 90}, {L"Players", 70}, {L"Status", 100}};
  for (int i = 0; i < 3; ++i) {
    column.cx = columns[i].width;
    column.pszText = const_cast<wchar_t*>(columns[i].name);
    list.InsertColumn(i, &column);
  }
  const wchar_t* const tables[][3] = {{L"Table 1", L"4 / 4", L"playing"},
                                      {L"Table 2", L"3 / 4", L"waiting"},
                                      {L"Table 3", L"1 / 4", L"waiting"},
                                      {L"Table 4", L"0 / 4", L"open"},
                                      {L"Table 5", L"4 / 4", L"playing"}};
  for (const auto& table : tables) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = list.GetItemCount();
    item.pszText = const_cast<wchar_t*>(table[0]);
    // InsertItem returns the row's real index, and the sub-item texts are set on that row.
    item.iItem = list.InsertItem(&item);
    for (item.iSubItem = 1; item.iSubItem < 3; ++item.iSubItem) {
      item.pszText = const_cast<wchar_t*>(table[item.iSubItem]);
      ::SendMessageW(list.m_hWnd, LVM_SETITEMTEXTW, item.iItem, reinterpret_cast<LPARAM>(&item));
    }
  }
  // The tree and list get the lobby's pale paper and dark ink only with the skin; otherwise they
  // keep the control defaults.
  if (skin.IsLoaded()) {
    const COLORREF paper = RGB(0xFB, 0xFD, 0xFF);
    const COLORREF ink = RGB(0x1F, 0x3A, 0x57);
    ::SendMessageW(tree.m_hWnd, TVM_SETBKCOLOR, 0, RGB(0xF2, 0xF7, 0xFC));
    ::SendMessageW(tree.m_hWnd, TVM_SETTEXTCOLOR, 0, ink);
    ::SendMessageW(list.m_hWnd, LVM_SETBKCOLOR, 0, paper);
    ::SendMessageW(list.m_hWnd, LVM_SETTEXTBKCOLOR, 0, paper);
    ::SendMessageW(list.m_hWnd, LVM_SETTEXTCOLOR, 0, ink);
  }
  CSplitterLayout split(enmSplitterSideBySide);
  split.Initialize(&frame, kFirstBarId, kBarThickness);
  tagSplitterLayoutViewPart parts[2] = {
      {static_cast<CWindowedUI*>(&tree), kTreeWidth, 0, 0, 0, 0, 0},
      {static_cast<CWindowedUI*>(&list), 0, 0, 0, 0, 0, 0}};
  // The tree starts kTreeWidth (150) pixels wide, and the single bar between the two parts is
  // splitter 0.
  split.SetViewParts(parts, 2, 1);
  if (skin.IsLoaded()) {
    // Only bar 0 is subclassed, as two parts have a single bar between them; without the skin it
    // keeps the library's look.
    SetWindowSubclass(split.GetSplitter(0)->m_hWnd, &SkinnedSplitterProc, kSplitterSubclassId,
                      reinterpret_cast<DWORD_PTR>(&skin));
  }

  // A row of buttons and a status label.
  CDemoButton play(skin);
  play.Create(L"Play", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kPlayId);
  CDemoCheckBox sound(skin);
  sound.Create(L"Sound", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kSoundId);
  CDemoRadioButton fast(skin);
  CDemoRadioButton slow(skin);
  fast.Create(L"Fast", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kFastId);
  slow.Create(L"Slow", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, kSlowId);
  CSkinRadioButtonGroup speed;
  CSpeedChoice choice;
  speed.AddRadioButton(&fast);
  speed.AddRadioButton(&slow);
  speed.SetEventHandler(&choice);
  speed.SetSelectedIndex(0);
  CSkinStatic status;
  // The status text uses dark ink on the skin's bar and white on the placeholder look.
  status.SetColor(Gdiplus::Color(skin.IsLoaded() ? kInk : kLight));
  status.SetText(L"Welcome to Ombra");
  CPlayClicks clicks;
  clicks.status = &status;
  play.SetEventHandler(&clicks);
  CDockLayout row;
  // Play, Sound, Fast and Slow dock left at 80, 80, 70 and 70 pixels wide, and the status label
  // fills what is left of the row.
  row.Dock(static_cast<CWindowedUI*>(&play), enmDockLeft, 80, 0, false, 2, 3, 2, 3);
  row.Dock(static_cast<CWindowedUI*>(&sound), enmDockLeft, 80, 0, false, 4, 3, 0, 3);
  row.Dock(static_cast<CWindowedUI*>(&fast), enmDockLeft, 70, 0, false, 0, 3, 0, 3);
  row.Dock(static_cast<CWindowedUI*>(&slow), enmDockLeft, 70, 0, false, 0, 3, 0, 3);
  row.Dock(&status, enmDockFill, 0, 0, false, 8, 6, 0, 0);

  CDockLayout& layout = frame.GetDockLayout();
  // Docking order sets the space: the tabs take the top 26 pixels, the row the bottom 30, and the
  // splitter fills the rest.
  layout.Dock(static_cast<CWindowedUI*>(&tabs), enmDockTop, 0, kTabHeight, false);
  layout.Dock(&row, enmDockBottom, 0, kButtonRowHeight, false);
  layout.Dock(&split, enmDockFill, 0, 0, true, 0, 2, 0, 2);
  frame.UpdateWindow();
  Say(L"skinned frame with tabs, a split tree and list, buttons and a status label");

  // A few input events, as the user would give them.
  PostMouse(tabs, WM_LBUTTONDOWN, Centre(tabs.GetItemRect(roomTab)), MK_LBUTTON);
  PostMouse(tabs, WM_LBUTTONUP, Centre(tabs.GetItemRect(roomTab)), 0);
  // The tree's width before the drag, to measure how far the bar moved.
  const RECT before = tree.GetRectangle();
  HWND bar = split.GetSplitter(0)->m_hWnd;
  // The grab point is the middle of the 6-pixel bar (x = 3) at y = 40. It is turned into screen
  // coordinates once because the bar moves while it is dragged.
  POINT grab{kBarThickness / 2, 40};
  ClientToScreen(bar, &grab);
  // A screen point in the bar's client coordinates of the moment: the bar moves while dragged.
  auto onBar = [&](int dx) {
    POINT p{grab.x + dx, grab.y};
    ScreenToClient(bar, &p);
    return p;
  };
  // Each onBar call turns the fixed screen point back into the bar's client coordinates of that
  // moment. A move of 40 pixels should widen the tree by exactly 40.
  PostMouse(bar, WM_LBUTTONDOWN, onBar(0), MK_LBUTTON);
  PostMouse(bar, WM_MOUSEMOVE, onBar(kSplitterDrag), MK_LBUTTON);
  PostMouse(bar, WM_LBUTTONUP, onBar(kSplitterDrag), 0);
  const RECT after = tree.GetRectangle();
  // BM_CLICK is sent, so each click is handled before the call returns; Slow was added second, so
  // its selection reports index 1.
  SendMessageW(play, BM_CLICK, 0, 0);
  SendMessageW(sound, BM_CLICK, 0, 0);
  SendMessageW(slow, BM_CLICK, 0, 0);
  // Drains any messages that the clicks posted before the controls are redrawn and their state is
  // read.
  Dispatch();
  frame.UpdateWindow();

  // The run counts as passed only if the tab switched, the tree widened by exactly kSplitterDrag,
  // Play saw one click, Sound is checked and Slow is selected.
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
  bool saved = false;
  // The bitmap is saved only when the frame printed; a failed print leaves saved false, and that
  // fails the run.
  if (picture.Print(frame)) {
    Gdiplus::Bitmap bitmap(picture.Bitmap(), nullptr);
    saved = SavePng(&bitmap, path);
  }
  Say(saved ? L"window printed into " + path : L"the window picture was not saved");

  // Layouts and handlers go before the controls they name.
  layout.Undock(&split, false);
  layout.Undock(&row, false);
  frame.RemoveWindowlessChild(&title);
  split.Destroy();
  speed.Clear();
  frame.DestroyWindow();
  // Only the frame window is destroyed here; the control objects and the skin go as RunWindow's
  // locals end, the skin last.
  return tabDone && dragDone && buttonsDone && saved;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
